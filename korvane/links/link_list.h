#pragma once
// The link list of the current page: the store, the two display lists, the list state, the
// identity rules, the sorts and the refresh entry point. UI-thread only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "korvane/links/link_store.h"
#include "korvane/links/probe_cache.h"

namespace korvane {

// A display row: caption (Title) and sub 0..7 = Info, Address, Duration, Size, Position,
// PageAddress, AltAddress, Kind, each trimmed.
struct ShownRow {
  std::string caption;
  std::array<std::string, 8> sub;
};

enum class IdentityRule : int { ByTitle = 0, ByDuration = 1, ByTitleOrDuration = 2, BySizeAndKind = 3 };
enum class SortKey { Size, Performer, Duration };

// What the list asks of the window around it. Every hook has a do-nothing default so the
// headless harness and tests implement only what they observe.
class LinkListView {
 public:
  virtual ~LinkListView() = default;
  virtual void ShowEmptyPane() {}
  virtual void SavePaneScroll() {}
  virtual void RestorePaneScroll() {}
  virtual void RenderPane() {}  // from ShownLinks
  virtual void StartProbing(const std::vector<std::string>& unprobedLinks) {}
  virtual void ReevaluateCapture() {}
  virtual void WriteRemoveIdentical(bool on) {}  // FINI.ini [mm] mm2b
  virtual void MenuStateChanged() {}             // after EnMainMenu
};

struct MainMenuState {
  bool sortEnabled = false;         // N27, N17, N18
  bool findInCacheEnabled = false;  // "Найти в кэше" items
  bool clearEnabled = false;        // N57
};

class LinkList {
 public:
  LinkList(ProbeCache& cache, ProbeGenerationCounter& generation, LinkListView& view);

  LinkStore PageLinks;
  std::vector<ShownRow> ShownLinks;
  std::vector<ShownRow> AllShownLinks;
  int LinkListState = -1;
  int PreviousLinkListState = -1;
  std::string ProbedSnapshot;
  bool RemoveIdentical = true;
  IdentityRule Rule = IdentityRule::BySizeAndKind;
  std::array<int, 3> SortDirections{-1, -1, -1};  // size, performer, duration

  void AddMediaLink(std::string_view title, std::string_view info, std::string_view address,
                    std::string_view duration, std::string_view size, std::string_view pageAddress,
                    std::string_view altAddress, std::string_view kind, bool append);
  void UpdateMemo(int mode);
  void CreateTrd();
  void BuildShownLinks();
  int GetTag() const { return static_cast<int>(Rule); }
  bool DelToListV3(int rule);
  void Sort(SortKey key);
  void RemoveLink(int shownRow);           // "Удалить из списка"; -1 = none
  void Clear();                            // N22 / N57
  void ToggleRemoveIdentical(bool nowOn);  // the menu item has flipped its check already
  void ChooseIdentityRule(IdentityRule rule);
  void ApplyProbeResult(std::size_t position, const std::string& finalAddress, const std::string& size,
                        const std::string& kind);
  MainMenuState EnMainMenu() const;

  ProbeCache& Cache() { return cache_; }
  ProbeGenerationCounter& Generation() { return generation_; }

 private:
  ProbeCache& cache_;
  ProbeGenerationCounter& generation_;
  LinkListView& view_;
};

}  // namespace korvane
