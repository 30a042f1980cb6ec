#pragma once
// Vantrel's menus, tool bar and popup menus as one table. Items are named after their key in
// cvstt.ini's [Form] section (or carry that key); the captions are the texts used without it.
// The browsers' items take the browsers' display names instead.
#include <vector>

#include "cachesearch/cache_folder.h"
#include "qtglue/command_table.h"

namespace vantrel {

enum class Command {
  None,
  Exit,
  // One per BrowserKind 0..3.
  ChooseBrowser0,
  ChooseBrowser1,
  ChooseBrowser2,
  ChooseBrowser3,
  ClearCache0,
  ClearCache1,
  ClearCache2,
  ClearCache3,
  ShowBrowserButton0,
  ShowBrowserButton1,
  ShowBrowserButton2,
  ShowBrowserButton3,
  Scan,
  Stop,
  CopySelection,
  SelectAll,
  DeleteSelectedFiles,
  DeleteSelectedRows,
  ShowAbout,
};

enum class Handler { None, Window };

// When an item is enabled; every rule but Always starts disabled.
enum class EnabledRule {
  Always,
  BrowserChosen,  // a cache has been chosen, so there is something to scan again
  Working,        // a scan, copy or clear is running
  WithSelection,  // rows are selected
  SeveralRows,    // the list has more than one row
};

using CommandRow = qtglue::CommandRow<Command, Handler, EnabledRule>;
using VantrelCommands = qtglue::CommandTable<Command, Handler, EnabledRule>;

inline constexpr char kToolBar[] = "ToolBar1";
inline constexpr char kListMenu[] = "PopupMenu1";     // the list's context menu
inline constexpr char kButtonsMenu[] = "PopupMenu2";  // which browsers have a button

// The rows in building order.
const std::vector<CommandRow>& VantrelCommandRows();

// The commands of one browser.
struct BrowserCommands {
  Command choose, clear, showButton;
};
const BrowserCommands& CommandsOfBrowser(int kind);  // kind 0..3
// The browser a command is for, or -1.
int BrowserOfCommand(Command command);

}  // namespace vantrel
