#pragma once
// The main window's menus, tool bar and pane menu as one table: each row names its item (the
// interface texts address items by these names, "N50", "mmf0", ...), where it sits, its
// shortcut, which object handles it and when it is enabled. The window builds the items from the
// table; the window and the pane controller each handle the commands the table gives them.
#include <vector>

#include "korvane/rules/interface_texts.h"
#include "qtglue/command_table.h"

namespace korvane::shell {

// What an item does. Items whose commands come with later windows have none.
enum class Command {
  None,
  // Tool bar.
  GoBack,
  GoForward,
  ReloadPage,
  StopLoading,
  OpenDownloader,
  StartVantrel,
  // File.
  OpenHomeInNewWindow,
  OpenLocalFile,
  CloseWindow,
  // Edit.
  FindInPage,
  SortBySize,
  SortByPerformer,
  SortByDuration,
  ToggleRemoveIdentical,
  IdentityBySizeAndKind,
  IdentityByTitle,
  IdentityByDuration,
  IdentityByTitleOrDuration,
  // Go.
  GoHome,
  GoVideoSearch,
  GoAudioSearch,
  // The links window.
  FindInPane,
  ClearList,
  TogglePaneOnRight,
  UseDramlet,  // a setting: its check is read as links are handed over
  RefreshLinks,
  // Help.
  OpenHelp,
  OpenFaq,
  ShowAbout,
  // The pane menu.
  CopySelectedText,
  CopyRowAddress,
  RemoveRow,
  ClearListFromPane,
  // Find in cache and clear cache, one per BrowserKind 0..3 (CacheCommands).
  FindInCache0,
  FindInCache1,
  FindInCache2,
  FindInCache3,
  ClearCache0,
  ClearCache1,
  ClearCache2,
  ClearCache3,
  // Traffic capture (the links menu and the pane menu alike).
  CaptureKorvaneCache,
  CaptureOperaCache,
  StopCapture,
  // Favourites and the settings window.
  AddFavourite,
  OrganiseFavourites,
  OpenSettings,
  ShowDownloads,
};

// The object that runs an item's command.
enum class Handler { None, Window, Pane, Cache, Capture };

// When an item is enabled as the window's state changes.
enum class EnabledRule {
  Always,
  CanGoBack,  // the page browser's history; disabled at the start
  CanGoForward,
  ListSortable,  // the link list's menu state
  ListCacheSearchable,
  ListClearable,
  CaptureOn,     // this window captures traffic; disabled at the start
  WhileLoading,  // the page browser is loading; disabled at the start
};

// When an item of the pane menu is enabled, decided as the menu opens.
enum class PaneMenuRule { Unchanged, WithSelection, OnRow, WithRows };

using CommandRow = qtglue::CommandRow<Command, Handler, EnabledRule, PaneMenuRule>;
using qtglue::ItemKind;

inline constexpr char kPaneMenu[] = "PaneMenu";
inline constexpr char kFavoritesMenu[] = "FavMenu";

// The rows in building order.
const std::vector<CommandRow>& WindowCommandRows();

// The items built from the table in a main window, with the rules that start them disabled.
class WindowCommands : public qtglue::CommandTable<Command, Handler, EnabledRule, PaneMenuRule> {
 public:
  WindowCommands(QMainWindow& window, const std::vector<CommandRow>& rows);

  void ApplyTexts(const rules::InterfaceTexts& texts);
  void EnableForPaneMenu(bool hasSelection, bool onRow, bool hasRows);
};

}  // namespace korvane::shell
