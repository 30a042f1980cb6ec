/*
 * Holds the main window's command table and the wrapper each window builds from it.
 * WindowCommandRows gives one static list of rows, each naming an item and giving its parent,
 * kind, command, handler object, icon, shortcut, enabled rule and pane-menu rule. WindowCommands
 * hands these rows to the qtglue CommandTable. It then switches off the rules whose state is known
 * only later, puts the interface texts on the items by their names, and sets the pane menu's items
 * each time that menu opens.
 */
#include "korvane/shell/window_commands.h"

namespace korvane::shell {

// The vector is a function-local static, built on the first call and shared by every window. In
// this table each parent row (tool bar, menu or pop-up) comes before its children, and every row
// with a null name is a separator. Several commands sit in two places under different names: the
// find-in-cache commands, the capture choices and StopCapture appear in both the links menu and
// the pane menu, and StartVantrel appears on the tool bar and in the pane menu. Because the names
// differ, texts and pane rules can address each copy separately. The Go submenus N26 to N56 and
// the hidden N38 carry no command.
const std::vector<CommandRow>& WindowCommandRows() {
  using enum qtglue::ItemKind;
  using C = Command;
  using H = Handler;
  using E = EnabledRule;
  using P = PaneMenuRule;
  // clang-format off
  static const std::vector<CommandRow> rows = {
      // The tool bar; its title is not shown.
      {.name = "ToolBar1", .kind = ToolBar, .caption = "tools"},
      {.name = "BtnBack", .parent = "ToolBar1", .command = C::GoBack, .handler = H::Window,
       .icon = QStyle::SP_ArrowBack, .enabled = E::CanGoBack, .textBesideIcon = true},
      {.name = "BtnForward", .parent = "ToolBar1", .command = C::GoForward, .handler = H::Window,
       .icon = QStyle::SP_ArrowForward, .enabled = E::CanGoForward},
      {.name = "BtnRefresh", .parent = "ToolBar1", .command = C::ReloadPage, .handler = H::Window,
       .icon = QStyle::SP_BrowserReload},
      {.name = "BtnStop", .parent = "ToolBar1", .command = C::StopLoading, .handler = H::Window,
       .icon = QStyle::SP_BrowserStop, .enabled = E::WhileLoading},
      {.name = nullptr, .parent = "ToolBar1", .kind = Separator},
      {.name = "BtnDramlet", .parent = "ToolBar1", .command = C::OpenDownloader, .handler = H::Pane,
       .icon = QStyle::SP_ArrowDown},
      {.name = "BtnVantrel", .parent = "ToolBar1", .command = C::StartVantrel, .handler = H::Window,
       .icon = QStyle::SP_DirIcon},

      // The favourites button's menu; favourites come with their own commands.
      {.name = kFavoritesMenu, .kind = PopupMenu},
      {.name = "N5", .parent = kFavoritesMenu, .command = C::AddFavourite, .handler = H::Window},
      {.name = "N9", .parent = kFavoritesMenu, .command = C::OrganiseFavourites, .handler = H::Window},
      {.name = nullptr, .parent = kFavoritesMenu, .kind = Separator},
      {.name = nullptr, .parent = kFavoritesMenu, .kind = Separator},

      // File.
      {.name = "mmf", .kind = Menu},
      {.name = "N40", .parent = "mmf", .command = C::OpenHomeInNewWindow, .handler = H::Window},
      {.name = "mmf0", .parent = "mmf", .command = C::OpenLocalFile, .handler = H::Window},
      {.name = nullptr, .parent = "mmf", .kind = Separator},
      {.name = "mmf1", .parent = "mmf", .command = C::CloseWindow, .handler = H::Window},

      // Edit: find, sorting and the identity rules of the list.
      {.name = "mme", .kind = Menu},
      {.name = "mme1", .parent = "mme", .command = C::FindInPage, .handler = H::Window,
       .shortcut = QKeySequence(Qt::Key_F3)},
      {.name = "N32", .parent = "mme", .kind = Menu},
      {.name = "N27", .parent = "N32", .command = C::SortBySize, .handler = H::Window,
       .shortcut = QKeySequence(Qt::ALT | Qt::Key_S), .enabled = E::ListSortable},
      {.name = "N17", .parent = "N32", .command = C::SortByPerformer, .handler = H::Window,
       .shortcut = QKeySequence(Qt::ALT | Qt::Key_A), .enabled = E::ListSortable},
      {.name = "N18", .parent = "N32", .command = C::SortByDuration, .handler = H::Window,
       .shortcut = QKeySequence(Qt::ALT | Qt::Key_D), .enabled = E::ListSortable},
      {.name = "N2", .parent = "mme", .kind = CheckItem, .command = C::ToggleRemoveIdentical,
       .handler = H::Window, .shortcut = QKeySequence(Qt::Key_F9)},
      {.name = "N24", .parent = "mme", .kind = Menu},
      {.name = "N33", .parent = "N24", .kind = ChoiceItem, .command = C::IdentityBySizeAndKind, .handler = H::Window},
      {.name = nullptr, .parent = "N24", .kind = Separator},
      {.name = "N16", .parent = "N24", .kind = ChoiceItem, .command = C::IdentityByTitle, .handler = H::Window},
      {.name = "N23", .parent = "N24", .kind = ChoiceItem, .command = C::IdentityByDuration, .handler = H::Window},
      {.name = "N15", .parent = "N24", .kind = ChoiceItem, .command = C::IdentityByTitleOrDuration,
       .handler = H::Window},

      // Go; the service lists and the settings window come with their own windows.
      {.name = "N46", .kind = Menu, .shortcut = QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_G)},
      {.name = "N47", .parent = "N46", .command = C::GoHome, .handler = H::Window},
      {.name = "N48", .parent = "N46", .command = C::GoVideoSearch, .handler = H::Window},
      {.name = "N53", .parent = "N46", .command = C::GoAudioSearch, .handler = H::Window},
      {.name = nullptr, .parent = "N46", .kind = Separator},
      {.name = "N26", .parent = "N46", .kind = Menu},
      {.name = "N34", .parent = "N46", .kind = Menu},
      {.name = "N44", .parent = "N46", .kind = Menu},
      {.name = "N55", .parent = "N46", .kind = Menu},
      {.name = "N56", .parent = "N46", .kind = Menu},
      {.name = nullptr, .parent = "N46", .kind = Separator},
      {.name = "NStt", .parent = "N46", .command = C::OpenSettings, .handler = H::Window},

      // The links window.
      {.name = "N1", .kind = Menu},
      {.name = "mme2", .parent = "N1", .command = C::FindInPane, .handler = H::Window,
       .shortcut = QKeySequence(Qt::ALT | Qt::Key_F3)},
      {.name = nullptr, .parent = "N1", .kind = Separator},
      {.name = "N8", .parent = "N1", .kind = Menu},
      {.name = "KRVIE", .parent = "N8", .command = C::FindInCache0, .handler = H::Cache, .shortcut = QKeySequence(Qt::ALT | Qt::Key_M),
       .enabled = E::ListCacheSearchable},
      {.name = "Opera2", .parent = "N8", .command = C::FindInCache1, .handler = H::Cache, .shortcut = QKeySequence(Qt::ALT | Qt::Key_O),
       .enabled = E::ListCacheSearchable},
      {.name = "Mozilla1", .parent = "N8", .command = C::FindInCache2, .handler = H::Cache, .enabled = E::ListCacheSearchable},
      {.name = "Chrome2", .parent = "N8", .command = C::FindInCache3, .handler = H::Cache, .enabled = E::ListCacheSearchable},
      {.name = "N14", .parent = "N1", .kind = Menu},
      {.name = "KRVIE1", .parent = "N14", .command = C::ClearCache0, .handler = H::Cache},
      {.name = "Opera3", .parent = "N14", .command = C::ClearCache1, .handler = H::Cache},
      {.name = "Mozilla2", .parent = "N14", .command = C::ClearCache2, .handler = H::Cache},
      {.name = "Chrome3", .parent = "N14", .command = C::ClearCache3, .handler = H::Cache},
      {.name = "N57", .parent = "N1", .command = C::ClearList, .handler = H::Window,
       .shortcut = QKeySequence(Qt::CTRL | Qt::Key_Delete), .enabled = E::ListClearable},
      {.name = nullptr, .parent = "N1", .kind = Separator},
      {.name = "right1", .parent = "N1", .kind = CheckItem, .command = C::TogglePaneOnRight, .handler = H::Window},
      {.name = "Dml", .parent = "N1", .kind = CheckItem, .command = C::UseDramlet},
      {.name = "NDownloads", .parent = "N1", .command = C::ShowDownloads, .handler = H::Pane,
       .shortcut = QKeySequence(Qt::CTRL | Qt::Key_J), .caption = "Загрузки"},
      {.name = nullptr, .parent = "N1", .kind = Separator},
      {.name = "N64", .parent = "N1", .kind = Menu},
      {.name = "Korvane41", .parent = "N64", .kind = ChoiceItem, .command = C::CaptureKorvaneCache, .handler = H::Capture},
      {.name = "Opera41", .parent = "N64", .kind = ChoiceItem, .command = C::CaptureOperaCache, .handler = H::Capture},
      {.name = "N65", .parent = "N1", .command = C::StopCapture, .handler = H::Capture, .enabled = E::CaptureOn},
      {.name = nullptr, .parent = "N1", .kind = Separator},
      {.name = "N41", .parent = "N1", .command = C::RefreshLinks, .handler = H::Window,
       .shortcut = QKeySequence(Qt::ALT | Qt::Key_F5)},

      // Help.
      {.name = "mmh", .kind = Menu},
      {.name = "mmh1", .parent = "mmh", .command = C::OpenHelp, .handler = H::Window,
       .shortcut = QKeySequence(Qt::Key_F1)},
      {.name = "mmh3", .parent = "mmh", .command = C::OpenFaq, .handler = H::Window},
      {.name = nullptr, .parent = "mmh", .kind = Separator},
      {.name = "mmh4", .parent = "mmh", .command = C::ShowAbout, .handler = H::Window},

      // The links pane's menu; the pane opens it itself (PaneController).
      {.name = kPaneMenu, .kind = PopupMenu},
      {.name = "N20", .parent = kPaneMenu, .command = C::CopySelectedText, .handler = H::Pane,
       .onOpen = P::WithSelection},
      {.name = "N3", .parent = kPaneMenu, .command = C::CopyRowAddress, .handler = H::Pane, .onOpen = P::OnRow},
      {.name = nullptr, .parent = kPaneMenu, .kind = Separator},
      {.name = "N38", .parent = kPaneMenu, .hidden = true},
      {.name = "N39", .parent = kPaneMenu, .kind = Menu},
      {.name = "IExplorer", .parent = "N39", .command = C::FindInCache0, .handler = H::Cache, .enabled = E::ListCacheSearchable, .onOpen = P::WithRows},
      {.name = "Opera1", .parent = "N39", .command = C::FindInCache1, .handler = H::Cache, .enabled = E::ListCacheSearchable, .onOpen = P::WithRows},
      {.name = "Mozilla3", .parent = "N39", .command = C::FindInCache2, .handler = H::Cache, .enabled = E::ListCacheSearchable, .onOpen = P::WithRows},
      {.name = "Chrome1", .parent = "N39", .command = C::FindInCache3, .handler = H::Cache, .enabled = E::ListCacheSearchable, .onOpen = P::WithRows},
      {.name = "PaneVantrel", .parent = kPaneMenu, .command = C::StartVantrel, .handler = H::Window,
       .caption = "Vantrel ..."},
      {.name = nullptr, .parent = kPaneMenu, .kind = Separator},
      {.name = "N50", .parent = kPaneMenu, .command = C::RemoveRow, .handler = H::Pane, .onOpen = P::OnRow},
      {.name = "N22", .parent = kPaneMenu, .command = C::ClearList, .handler = H::Window, .onOpen = P::WithRows},
      {.name = nullptr, .parent = kPaneMenu, .kind = Separator},
      {.name = "N11", .parent = kPaneMenu, .kind = Menu},
      {.name = "Korvane4", .parent = "N11", .kind = ChoiceItem, .command = C::CaptureKorvaneCache, .handler = H::Capture},
      {.name = "Opera4", .parent = "N11", .kind = ChoiceItem, .command = C::CaptureOperaCache, .handler = H::Capture},
      {.name = "N21", .parent = kPaneMenu, .command = C::StopCapture, .handler = H::Capture, .enabled = E::CaptureOn},
  };
  // clang-format on
  return rows;
}

// Once the base class has built the items, only these four rules are switched off here. Items with
// any other rule keep the state CommandTable gave them.
WindowCommands::WindowCommands(QMainWindow& window, const std::vector<CommandRow>& rows)
    : CommandTable(window, rows) {
  // Each rule covers every item that carries it. CanGoBack, for example, switches off BtnBack
  // until the page's history says otherwise.
  for (EnabledRule rule :
       {EnabledRule::CanGoBack, EnabledRule::CanGoForward, EnabledRule::CaptureOn, EnabledRule::WhileLoading})
    Enable(rule, false);
}

// Walks every row, finds its text by key and sets it as either a tooltip or the item's text. For
// example, a row named "BtnBack" with no textKey is looked up under "BtnBack". If
// MainWindowTextRows lists that target with use Hint, the text becomes the button's tooltip;
// otherwise it becomes the button's text.
void WindowCommands::ApplyTexts(const rules::InterfaceTexts& texts) {
  for (const CommandRow& row : Rows()) {
    // Unnamed rows, every separator in this table, cannot be addressed by a text and are skipped.
    if (!row.name) continue;
    // A row's textKey, when set, lets it take its text under a key other than its own name;
    // without one, the name is the key.
    const auto text = texts.byTarget.find(row.textKey ? row.textKey : row.name);
    // A row with no text in the interface texts keeps what it already shows.
    if (text == texts.byTarget.end()) continue;
    // Searches MainWindowTextRows in a line for the matching target, and the first match decides.
    // A key missing from that list counts as plain text, not a hint.
    const bool hint = [&] {
      for (const auto& textRow : rules::MainWindowTextRows())
        if (text->first == textRow.target) return textRow.use == rules::TextUse::Hint;
      return false;
    }();
    if (hint)
      SetToolTip(row.name, QString::fromStdString(text->second));
    else
      SetText(row.name, QString::fromStdString(text->second));
  }
}

// Called as the pane menu opens, with the pane's state. Each PaneMenuRule switches every item
// carrying it, while Unchanged items are left alone. For example, a click on empty space in a
// non-empty list with nothing selected gives false, false, true. That enables N22 (ClearList) and
// the find-in-cache items under N39, and disables N20, N3 and N50.
void WindowCommands::EnableForPaneMenu(bool hasSelection, bool onRow, bool hasRows) {
  EnableOnOpen(PaneMenuRule::WithSelection, hasSelection);
  EnableOnOpen(PaneMenuRule::OnRow, onRow);
  EnableOnOpen(PaneMenuRule::WithRows, hasRows);
}

}  // namespace korvane::shell
