/*
 * Builds the window's command table once and maps each browser kind to its three commands and
 * back. VantrelCommandRows returns a static vector in building order, where each menu, tool bar or
 * popup row comes before the items that name it as their parent. CommandsOfBrowser indexes a fixed
 * table by kind, and BrowserOfCommand searches that same table, so the two always agree.
 */
#include "vantrel/vantrel_commands.h"

namespace vantrel {

// Built on the first call and kept for the program's life; later calls return the same vector.
// Browser items carry no caption, because the window gives them the browsers' display names
// instead.
const std::vector<CommandRow>& VantrelCommandRows() {
  using enum qtglue::ItemKind;
  using C = Command;
  using E = EnabledRule;
  // Every item's command goes to the window's single handler.
  constexpr Handler W = Handler::Window;
  // clang-format off
  static const std::vector<CommandRow> rows = {
      {.name = "mmfle", .kind = Menu, .caption = "Файл"},
      {.name = "mmext", .parent = "mmfle", .command = C::Exit, .handler = W, .caption = "Выход"},

      {.name = "mmche", .kind = Menu, .caption = "Кэш"},
      {.name = "CacheIE", .parent = "mmche", .kind = ChoiceItem, .command = C::ChooseBrowser0, .handler = W},
      {.name = "CacheOP", .parent = "mmche", .kind = ChoiceItem, .command = C::ChooseBrowser1, .handler = W},
      {.name = "CacheMZ", .parent = "mmche", .kind = ChoiceItem, .command = C::ChooseBrowser2, .handler = W},
      {.name = "CacheCH", .parent = "mmche", .kind = ChoiceItem, .command = C::ChooseBrowser3, .handler = W},
      {.name = "mmclr", .parent = "mmche", .kind = Menu, .caption = "Очистить кэш"},
      {.name = "ClearIE", .parent = "mmclr", .command = C::ClearCache0, .handler = W},
      {.name = "ClearOP", .parent = "mmclr", .command = C::ClearCache1, .handler = W},
      {.name = "ClearMZ", .parent = "mmclr", .command = C::ClearCache2, .handler = W},
      {.name = "ClearCH", .parent = "mmclr", .command = C::ClearCache3, .handler = W},

      {.name = "mmsch", .kind = Menu, .caption = "Поиск"},
      {.name = "mmrsh", .parent = "mmsch", .command = C::Scan, .handler = W, .shortcut = QKeySequence(Qt::Key_F5),
       .enabled = E::BrowserChosen, .caption = "Обновить"},
      {.name = "mmstp", .parent = "mmsch", .command = C::Stop, .handler = W, .enabled = E::Working, .caption = "Стоп"},

      {.name = "mmsld", .kind = Menu, .caption = "Выделенное"},
      {.name = "mmcpy", .parent = "mmsld", .command = C::CopySelection, .handler = W, .enabled = E::WithSelection,
       .caption = "Копировать в ..."},
      {.name = "mmsal", .parent = "mmsld", .command = C::SelectAll, .handler = W,
       .shortcut = QKeySequence(Qt::CTRL | Qt::Key_A), .enabled = E::SeveralRows, .caption = "Выделить все"},
      {.name = "mmdlf", .parent = "mmsld", .command = C::DeleteSelectedFiles, .handler = W,
       .enabled = E::WithSelection, .caption = "Удалить с файлом"},
      {.name = "mmdel", .parent = "mmsld", .command = C::DeleteSelectedRows, .handler = W,
       .shortcut = QKeySequence(Qt::Key_Delete), .enabled = E::WithSelection, .caption = "Удалить из списка"},

      {.name = "mmhlp", .kind = Menu, .caption = "Справка"},
      {.name = "mmabt", .parent = "mmhlp", .command = C::ShowAbout, .handler = W, .caption = "О программе"},

      // The tool bar; the window puts the browsers' buttons before these.
      {.name = kToolBar, .kind = ToolBar, .caption = "tools"},
      {.name = "RefrashTB", .parent = kToolBar, .command = C::Scan, .handler = W, .enabled = E::BrowserChosen,
       .caption = "Обновить", .textKey = "mmrsh"},
      {.name = "StopTB", .parent = kToolBar, .command = C::Stop, .handler = W, .enabled = E::Working,
       .caption = "Стоп", .textKey = "mmstp"},
      {.name = nullptr, .parent = kToolBar, .kind = Separator},
      {.name = "SaveTB", .parent = kToolBar, .command = C::CopySelection, .handler = W, .enabled = E::WithSelection,
       .caption = "Копировать в ...", .textKey = "mmcpy"},
      {.name = nullptr, .parent = kToolBar, .kind = Separator},
      {.name = "DeleteTB", .parent = kToolBar, .command = C::DeleteSelectedFiles, .handler = W,
       .enabled = E::WithSelection, .caption = "Удалить с файлом", .textKey = "mmdlf"},

      {.name = kListMenu, .kind = PopupMenu},
      {.name = "CopyPopup", .parent = kListMenu, .command = C::CopySelection, .handler = W,
       .enabled = E::WithSelection, .caption = "Копировать в ...", .textKey = "mmcpy"},
      {.name = "SelectAllPopup", .parent = kListMenu, .command = C::SelectAll, .handler = W,
       .enabled = E::SeveralRows, .caption = "Выделить все", .textKey = "mmsal"},
      {.name = "DeletePopup", .parent = kListMenu, .command = C::DeleteSelectedRows, .handler = W,
       .enabled = E::WithSelection, .caption = "Удалить из списка", .textKey = "mmdel"},
      {.name = "DeleteWithFilePopup", .parent = kListMenu, .command = C::DeleteSelectedFiles, .handler = W,
       .enabled = E::WithSelection, .caption = "Удалить с файлом", .textKey = "mmdlf"},

      {.name = kButtonsMenu, .kind = PopupMenu},
      {.name = "ButtonIE", .parent = kButtonsMenu, .kind = CheckItem, .command = C::ShowBrowserButton0, .handler = W},
      {.name = "ButtonOP", .parent = kButtonsMenu, .kind = CheckItem, .command = C::ShowBrowserButton1, .handler = W},
      {.name = "ButtonMZ", .parent = kButtonsMenu, .kind = CheckItem, .command = C::ShowBrowserButton2, .handler = W},
      {.name = "ButtonCH", .parent = kButtonsMenu, .kind = CheckItem, .command = C::ShowBrowserButton3, .handler = W},
  };
  // clang-format on
  return rows;
}

namespace {

// Row k holds the commands of browser kind k; the rows must follow the numbering of
// ChooseBrowser0..3, ClearCache0..3 and ShowBrowserButton0..3.
constexpr BrowserCommands kBrowserCommands[cachesearch::kBrowserKinds] = {
    {Command::ChooseBrowser0, Command::ClearCache0, Command::ShowBrowserButton0},
    {Command::ChooseBrowser1, Command::ClearCache1, Command::ShowBrowserButton1},
    {Command::ChooseBrowser2, Command::ClearCache2, Command::ShowBrowserButton2},
    {Command::ChooseBrowser3, Command::ClearCache3, Command::ShowBrowserButton3},
};

}  // namespace

// kind indexes the table directly, so it must lie in 0..kBrowserKinds-1.
const BrowserCommands& CommandsOfBrowser(int kind) { return kBrowserCommands[kind]; }

// A linear search over the rows; ClearCache2 gives 2, and Scan gives -1. RunCommand and BuildMenus
// use it to tell browser items from the rest.
int BrowserOfCommand(Command command) {
  for (int kind = 0; kind < cachesearch::kBrowserKinds; ++kind) {
    const BrowserCommands& c = kBrowserCommands[kind];
    if (command == c.choose || command == c.clear || command == c.showButton) return kind;
  }
  return -1;
}

}  // namespace vantrel
