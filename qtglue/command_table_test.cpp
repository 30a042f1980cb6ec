// The command table built in a main window offscreen, on a small table of its own.
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <utility>
#include <vector>

#include "qtglue/command_table.h"

namespace {

// None is the first enumerator, so rows that leave command or handler unset hold None:
// Action(Command::None) returns null, and Handle never connects such a row to a real handler.
enum class Command { None, Open, Close, Red, Green, Copy };
enum class Handler { None, Window, Pane };
// Always and Unchanged come first, so they are the defaults of every row's enabled and onOpen.
// Enable(Rule::WithFile, ...) therefore reaches only the two Close items, and
// EnableOnOpen(OpenRule::OnRow, ...) reaches only PopupCopy.
enum class Rule { Always, WithFile };
enum class OpenRule { Unchanged, OnRow };

using Table = qtglue::CommandTable<Command, Handler, Rule, OpenRule>;

const std::vector<Table::Row>& Rows() {
  using enum qtglue::ItemKind;
  // Items are built in row order. Colour's row lies between FileOpen and FileClose, so File lists
  // "Open...", "Colour", "Close". The separator row has no name, so lookups, Handle and Enable
  // skip it. Popup has no parent but is a PopupMenu, so it stays off the menu bar.
  static const std::vector<Table::Row> rows = {
      {.name = "Tools", .kind = ToolBar, .caption = "tools"},
      {.name = "OpenTB", .parent = "Tools", .command = Command::Open, .handler = Handler::Window,
       .icon = QStyle::SP_DirIcon, .caption = "Open", .textBesideIcon = true},
      {.name = nullptr, .parent = "Tools", .kind = Separator},
      {.name = "CloseTB", .parent = "Tools", .command = Command::Close, .handler = Handler::Window,
       .icon = QStyle::SP_DialogCloseButton, .enabled = Rule::WithFile, .caption = "Close"},
      {.name = "File", .kind = Menu, .caption = "File"},
      {.name = "FileOpen", .parent = "File", .command = Command::Open, .handler = Handler::Window,
       .shortcut = QKeySequence(Qt::Key_F2), .caption = "Open..."},
      {.name = "Colour", .parent = "File", .kind = Menu, .caption = "Colour"},
      {.name = "Red", .parent = "Colour", .kind = ChoiceItem, .command = Command::Red, .handler = Handler::Pane},
      {.name = "Green", .parent = "Colour", .kind = ChoiceItem, .command = Command::Green, .handler = Handler::Pane},
      {.name = "FileClose", .parent = "File", .command = Command::Close, .handler = Handler::Window,
       .enabled = Rule::WithFile, .caption = "Close", .hidden = true},
      {.name = "Popup", .kind = PopupMenu},
      {.name = "PopupCopy", .parent = "Popup", .command = Command::Copy, .handler = Handler::Pane,
       .onOpen = OpenRule::OnRow, .caption = "Copy"},
  };
  return rows;
}

// A separator shows as "-", so one list checks both the captions and where the separators fall.
QStringList Texts(const QList<QAction*>& actions) {
  QStringList out;
  for (QAction* a : actions) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

}  // namespace

class CommandTableTest : public QObject {
  Q_OBJECT

 private slots:
  void buildsTheItemsWhereTheRowsPutThem() {
    QMainWindow window;
    Table table(window, Rows());
    // The menu bar holds the table's menus only; the popup menu stands apart.
    QCOMPARE(Texts(window.menuBar()->actions()), QStringList{"File"});
    // "Close" is listed even though FileClose is hidden: hidden items are built and only kept from
    // showing.
    QCOMPARE(Texts(table.Menu("File")->actions()), (QStringList{"Open...", "Colour", "Close"}));
    QCOMPARE(Texts(table.Menu("Popup")->actions()), QStringList{"Copy"});
    QCOMPARE(Texts(table.ToolBar("Tools")->actions()), (QStringList{"Open", "-", "Close"}));
    QCOMPARE(table.ActionNamed("FileOpen")->shortcut(), QKeySequence(Qt::Key_F2));
    QVERIFY(!table.ActionNamed("FileClose")->isVisible());
    // Only a row that asks for it shows its caption on the tool bar.
    const auto style = [&](const char* name) {
      // widgetForAction returns the button the tool bar made for that action. A widget that is not
      // a QToolButton would cast to null.
      return qobject_cast<QToolButton*>(table.ToolBar("Tools")->widgetForAction(table.ActionNamed(name)))
          ->toolButtonStyle();
    };
    QCOMPARE(style("OpenTB"), Qt::ToolButtonTextBesideIcon);
    QCOMPARE(style("CloseTB"), Qt::ToolButtonIconOnly);
    // Choices of one parent exclude each other.
    table.Action(Command::Green)->setChecked(true);
    table.Action(Command::Red)->setChecked(true);
    QVERIFY(!table.Action(Command::Green)->isChecked());
    QCOMPARE(table.Action(Command::Red)->actionGroup(), table.Action(Command::Green)->actionGroup());
    // A command's first item; none for no command.
    QCOMPARE(table.Action(Command::Open), table.ActionNamed("OpenTB"));
    QCOMPARE(table.Action(Command::None), nullptr);
    // Texts arrive later by name.
    table.SetText("Colour", QStringLiteral("Farbe"));
    table.SetText("FileOpen", QStringLiteral("Öffnen"));
    table.SetToolTip("CloseTB", QStringLiteral("Schließen"));
    QCOMPARE(table.Menu("Colour")->title(), QStringLiteral("Farbe"));
    QCOMPARE(table.ActionNamed("FileOpen")->text(), QStringLiteral("Öffnen"));
    QCOMPARE(table.ActionNamed("CloseTB")->toolTip(), QStringLiteral("Schließen"));
  }

  void routesEachItemToItsHandlerAndSwitchesItByRule() {
    QMainWindow window;
    Table table(window, Rows());
    std::vector<std::pair<Command, bool>> byWindow, byPane;
    // Both handlers use the window as context, so their connections end when the window is
    // destroyed.
    table.Handle(Handler::Window, &window, [&](Command c, bool checked) { byWindow.emplace_back(c, checked); });
    table.Handle(Handler::Pane, &window, [&](Command c, bool checked) { byPane.emplace_back(c, checked); });
    // trigger() on a plain action emits triggered(false). On a ChoiceItem it checks the action
    // first, so Green arrives with true.
    table.ActionNamed("OpenTB")->trigger();
    // A hidden item is still enabled and routed to its handler when triggered.
    table.ActionNamed("FileClose")->trigger();
    table.ActionNamed("Green")->trigger();
    QVERIFY((byWindow == std::vector<std::pair<Command, bool>>{{Command::Open, false}, {Command::Close, false}}));
    QVERIFY((byPane == std::vector<std::pair<Command, bool>>{{Command::Green, true}}));

    table.Enable(Rule::WithFile, false);
    QVERIFY(!table.ActionNamed("CloseTB")->isEnabled());
    QVERIFY(!table.ActionNamed("FileClose")->isEnabled());
    QVERIFY(table.ActionNamed("FileOpen")->isEnabled());
    // EnableOnOpen matches onOpen, not enabled. Red keeps the default Unchanged and stays enabled.
    table.EnableOnOpen(OpenRule::OnRow, false);
    QVERIFY(!table.ActionNamed("PopupCopy")->isEnabled());
    QVERIFY(table.ActionNamed("Red")->isEnabled());
  }
};

// QTEST_MAIN supplies main and the application object that the windows need, then runs each
// private slot as a test.
QTEST_MAIN(CommandTableTest)
#include "command_table_test.moc"
