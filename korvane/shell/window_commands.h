#pragma once
// The main window's menus, tool bar and pane menu as one table: each row names its item (the
// interface texts address items by these names, "N50", "mmf0", ...), where it sits, its
// shortcut, which object handles it and when it is enabled. The window builds the items from the
// table; the window and the pane controller each handle the commands the table gives them.
#include <QKeySequence>
#include <QObject>
#include <QStyle>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "korvane/rules/interface_texts.h"

class QAction;
class QMainWindow;
class QMenu;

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

enum class ItemKind {
  ToolBar,     // a tool bar of the window
  Menu,        // on the menu bar, or a submenu of its parent
  PopupMenu,   // a menu of its own (the pane menu, the favourites button's menu)
  Item,        // an action of its parent
  CheckItem,   // a checkable action
  ChoiceItem,  // a checkable action, one of its parent's exclusive choices
  Separator,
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

struct CommandRow {
  const char* name;              // object name, and the item's key in the interface texts
  const char* parent = nullptr;  // a tool bar or menu of the table; none: the menu bar
  ItemKind kind = ItemKind::Item;
  Command command = Command::None;
  Handler handler = Handler::None;
  QKeySequence shortcut = {};                           // on a menu: opens it below the menu bar
  QStyle::StandardPixmap icon = QStyle::SP_CustomBase;  // SP_CustomBase: none
  EnabledRule enabled = EnabledRule::Always;
  PaneMenuRule inPaneMenu = PaneMenuRule::Unchanged;
  const char* fixedText = nullptr;  // a caption the interface texts do not carry
  bool hidden = false;              // built (its text is kept) but never shown
};

inline constexpr char kPaneMenu[] = "PaneMenu";
inline constexpr char kFavoritesMenu[] = "FavMenu";

// The rows in building order.
const std::vector<CommandRow>& WindowCommandRows();

// The items built from the table in a main window.
class WindowCommands {
 public:
  WindowCommands(QMainWindow& window, const std::vector<CommandRow>& rows);

  QAction* Action(Command command) const;
  QMenu* Menu(const std::string& name) const;

  // Runs run(command, checked) for every triggered item the handler handles.
  void Handle(Handler handler, QObject* context, const std::function<void(Command, bool)>& run);
  void ApplyTexts(const rules::InterfaceTexts& texts);
  void Enable(EnabledRule rule, bool on);
  void EnableForPaneMenu(bool hasSelection, bool onRow, bool hasRows);

 private:
  const std::vector<CommandRow>& rows_;
  std::map<std::string, QAction*> actionsByName_;
  std::map<Command, QAction*> actions_;
  std::map<std::string, QMenu*> menus_;
};

}  // namespace korvane::shell
