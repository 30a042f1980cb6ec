#pragma once
// The link list of the current page: the store, the two display lists, the list state, the
// identity rules, the sorts and the refresh entry point. UI-thread only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "korvane/links/link_store.h"
#include "korvane/links/probe_cache.h"

namespace korvane {

// A display row: the record's fields, each trimmed, and the record's position in PageLinks.
struct ShownRow {
  std::string Title, Info, Address, Duration, Size;
  std::size_t Position = 0;  // the record's index in PageLinks
  std::string PageAddress, AltAddress, Kind;
  bool operator==(const ShownRow&) const = default;
};

// Where the list stands: Untouched until anything was added since the start (an empty result
// then shows nothing new), Emptied once cleared, Filled while it holds or expects the page's
// links. UpdateMemo takes a state as what to show.
enum class LinkListState : int { Untouched = -1, Emptied = 0, Filled = 2 };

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
  // The refresh cycle's render: the new rows at the pane's present scroll position (a view that
  // keeps no position just renders).
  virtual void RenderPaneKeepingScroll() { RenderPane(); }
  virtual void StartProbing(const std::vector<std::string>& unprobedLinks) {}
  virtual void ReevaluateCapture() {}
  virtual void WriteRemoveIdentical(bool on) {}  // FINI.ini [mm] mm2b
  virtual void MenuStateChanged() {}             // MenuStateForList may have changed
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
  StoreDigest ProbedSnapshot;  // the store the rows were last built from
  bool RemoveIdentical = true;
  IdentityRule Rule = IdentityRule::BySizeAndKind;
  std::array<int, 3> SortDirections{-1, -1, -1};  // size, performer, duration

  // An empty address, or one IsStorableAddress refuses, adds nothing.
  void AddMediaLink(std::string_view title, std::string_view info, std::string_view address,
                    std::string_view duration, std::string_view size, std::string_view pageAddress,
                    std::string_view altAddress, std::string_view kind, bool append);
  LinkListState State() const { return state_; }
  LinkListState PreviousState() const { return previousState_; }

  // Filled, remembering the state before (what every added link does, found anew or not).
  void MarkChanged();
  // Filled; the remembered state before stays.
  void MarkFilled();
  // MarkFilled, then UpdateMemo with the state.
  void MarkAndRefresh();
  void RefreshInCurrentState();  // UpdateMemo with the state
  // When the store holds another page's records (judged by the first): clears it and shows the
  // empty pane. The first form remembers the state before, the second leaves it, so a later
  // empty result of the unserved page still counts the list as untouched when it was.
  void DropOtherPagesLinks(std::string_view currentPageAddress);
  void DropOtherPagesLinksKeepingPreviousState(std::string_view currentPageAddress);
  // After one pass over the page's text: an emptied list shows the empty pane (or stays as it is
  // when it was untouched before); a filled one refreshes when the store differs from what was
  // last probed.
  void RefreshAfterAnalysis();

  // Emptied: shows the empty pane, probes in flight go stale. Filled: capture looks again, and
  // when the store differs from what was last probed, RefreshAndProbe. The menu state after any.
  void UpdateMemo(LinkListState mode);
  // Remembered probe results into the store, the rows rebuilt and shown at the pane's scroll
  // position, the rest probed.
  void RefreshAndProbe();
  void BuildShownLinks();
  // Keeps, of each group of rows identical under the rule, only the last; true when any went.
  bool RemoveIdenticalRows(IdentityRule rule);
  void Sort(SortKey key);
  void RemoveLink(int shownRow);           // "Удалить из списка"; -1 = none
  void Clear();                            // N22 / N57
  void ToggleRemoveIdentical(bool nowOn);  // the menu item has flipped its check already
  void ChooseIdentityRule(IdentityRule rule);
  void ApplyProbeResult(std::size_t position, const std::string& finalAddress, const std::string& size,
                        const std::string& kind);
  MainMenuState MenuStateForList() const;

  ProbeCache& Cache() { return cache_; }
  ProbeGenerationCounter& Generation() { return generation_; }

 private:
  ProbeCache& cache_;
  ProbeGenerationCounter& generation_;
  LinkListView& view_;
  LinkListState state_ = LinkListState::Untouched;
  LinkListState previousState_ = LinkListState::Untouched;
};

}  // namespace korvane
