#pragma once
// A window's menus, tool bars and popup menus as one table: each row names its item (the
// program's texts address items by these names), where it sits, its shortcut, which object runs
// its command and when it is enabled. The program brings its own enums of commands, handlers and
// enable rules; the table builds the items in row order, connects them to their handlers and
// switches them on and off by rule.
#include <QAction>
#include <QKeySequence>
#include <QObject>
#include <QStyle>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QMainWindow;
class QMenu;
class QToolBar;

namespace qtglue {

enum class ItemKind {
  ToolBar,     // a tool bar of the window
  Menu,        // on the menu bar, or a submenu of its parent
  PopupMenu,   // a menu of its own (a list's context menu, a button's menu)
  Item,        // an action of its parent
  CheckItem,   // a checkable action
  ChoiceItem,  // a checkable action, one of its parent's exclusive choices
  Separator,
};

// What building one item takes, whatever the program's commands.
struct ItemShape {
  const char* name;
  const char* parent;
  ItemKind kind;
  QKeySequence shortcut;
  QStyle::StandardPixmap icon;
  const char* caption;
  bool hidden;
  bool textBesideIcon;
};

// The items built from their shapes in a main window, found by name.
class WindowItems {
 public:
  WindowItems(QMainWindow& window, const std::vector<ItemShape>& shapes);

  QAction* ActionNamed(const std::string& name) const;
  QMenu* Menu(const std::string& name) const;
  QToolBar* ToolBar(const std::string& name) const;

  // An action's caption or a menu's title.
  void SetText(const std::string& name, const QString& text);
  void SetToolTip(const std::string& name, const QString& text);

 private:
  std::map<std::string, QAction*> actions_;
  std::map<std::string, QMenu*> menus_;
  std::map<std::string, QToolBar*> toolBars_;
};

template <class Command, class Handler, class Rule, class OpenRule = Rule>
struct CommandRow {
  const char* name;              // object name, and the item's key in the program's texts
  const char* parent = nullptr;  // a tool bar or menu of the table; none: the menu bar
  ItemKind kind = ItemKind::Item;
  Command command = {};  // the first enumerator: none
  Handler handler = {};  // the first enumerator: nobody runs it
  QKeySequence shortcut = {};                           // on a menu: opens it below the menu bar
  QStyle::StandardPixmap icon = QStyle::SP_CustomBase;  // SP_CustomBase: none
  Rule enabled = {};        // switched by Enable as the window's state changes
  OpenRule onOpen = {};     // switched by EnableOnOpen as its popup menu opens
  const char* caption = nullptr;  // built with it; the program's texts may replace it
  const char* textKey = nullptr;  // its key in the program's texts, when not its name
  bool hidden = false;            // built (its text is kept) but never shown
  bool textBesideIcon = false;    // on a tool bar: its caption shown beside its icon
};

template <class Command, class Handler, class Rule, class OpenRule = Rule>
class CommandTable : public WindowItems {
 public:
  using Row = CommandRow<Command, Handler, Rule, OpenRule>;

  // rows outlive the table (a static table of the program).
  CommandTable(QMainWindow& window, const std::vector<Row>& rows)
      : WindowItems(window, ShapesOf(rows)), rows_(rows) {}

  const std::vector<Row>& Rows() const { return rows_; }

  // The first item that runs command.
  QAction* Action(Command command) const {
    if (command == Command{}) return nullptr;
    for (const Row& row : rows_)
      if (row.command == command && row.name)
        if (QAction* a = ActionNamed(row.name)) return a;
    return nullptr;
  }

  // Runs run(command, checked) for every triggered item the handler handles.
  void Handle(Handler handler, QObject* context, const std::function<void(Command, bool)>& run) {
    for (const Row& row : rows_) {
      if (row.handler != handler || !row.name) continue;
      if (QAction* a = ActionNamed(row.name))
        QObject::connect(a, &QAction::triggered, context,
                         [run, command = row.command](bool checked) { run(command, checked); });
    }
  }

  void Enable(Rule rule, bool on) {
    for (const Row& row : rows_)
      if (row.enabled == rule && row.name)
        if (QAction* a = ActionNamed(row.name)) a->setEnabled(on);
  }

  void EnableOnOpen(OpenRule rule, bool on) {
    for (const Row& row : rows_)
      if (row.onOpen == rule && row.name)
        if (QAction* a = ActionNamed(row.name)) a->setEnabled(on);
  }

 private:
  static std::vector<ItemShape> ShapesOf(const std::vector<Row>& rows) {
    std::vector<ItemShape> shapes;
    shapes.reserve(rows.size());
    for (const Row& r : rows)
      shapes.push_back({r.name, r.parent, r.kind, r.shortcut, r.icon, r.caption, r.hidden, r.textBesideIcon});
    return shapes;
  }

  const std::vector<Row>& rows_;
};

}  // namespace qtglue
