/*
 * Builds a main window's toolbars, menus and actions from a list of shapes, taken in order. Each
 * item is remembered by name in one of three maps, so later shapes can name an earlier toolbar or
 * menu as their parent. Callers can look items up and retitle them afterwards. A parent must come
 * earlier in the list than the shapes that name it.
 */
#include "qtglue/command_table.h"

#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>

namespace qtglue {

WindowItems::WindowItems(QMainWindow& window, const std::vector<ItemShape>& shapes) {
  // One action group per parent name, so choice items under the same parent exclude each other.
  std::map<std::string, QActionGroup*> choices;
  for (const ItemShape& shape : shapes) {
    const std::string parent = shape.parent ? shape.parent : "";
    // The parent name is looked up as both a toolbar and a menu, and the item joins whichever
    // exist. If neither exists, the item is still created and stored by name but not placed.
    QToolBar* toolBar = ToolBar(parent);
    QMenu* menu = Menu(parent);
    switch (shape.kind) {
      case ItemKind::ToolBar: {
        QToolBar* bar = window.addToolBar(QString::fromLatin1(shape.caption));
        bar->setObjectName(QString::fromLatin1(shape.name));
        bar->setMovable(false);
        bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toolBars_[shape.name] = bar;
        continue;
      }
      case ItemKind::Menu:
      case ItemKind::PopupMenu: {
        // Popup menus belong to no bar and are owned by the window. A menu with a menu parent
        // becomes a submenu; any other menu goes on the menu bar.
        QMenu* m = shape.kind == ItemKind::PopupMenu ? new QMenu(&window)
                   : menu                            ? menu->addMenu(QString())
                                                     : window.menuBar()->addMenu(QString());
        m->setObjectName(QString::fromLatin1(shape.name));
        if (shape.caption) m->setTitle(QString::fromUtf8(shape.caption));
        menus_[shape.name] = m;
        // The shortcut opens the menu at the window's left edge, just below the menu bar.
        if (!shape.shortcut.isEmpty()) {
          auto* key = new QShortcut(shape.shortcut, &window);
          QObject::connect(key, &QShortcut::activated, m, [m, &window] {
            m->popup(window.mapToGlobal(QPoint(0, window.menuBar()->height())));
          });
        }
        continue;
      }
      case ItemKind::Separator:
        if (toolBar) toolBar->addSeparator();
        if (menu) menu->addSeparator();
        continue;
      case ItemKind::Item:
      case ItemKind::CheckItem:
      case ItemKind::ChoiceItem:
        break;
    }
    auto* a = new QAction(&window);
    a->setObjectName(QString::fromLatin1(shape.name));
    if (!shape.shortcut.isEmpty()) a->setShortcut(shape.shortcut);
    // SP_CustomBase marks a shape with no icon.
    if (shape.icon != QStyle::SP_CustomBase) a->setIcon(window.style()->standardIcon(shape.icon));
    if (shape.caption) a->setText(QString::fromUtf8(shape.caption));
    // Both CheckItem and ChoiceItem are checkable.
    if (shape.kind != ItemKind::Item) a->setCheckable(true);
    if (shape.kind == ItemKind::ChoiceItem) {
      QActionGroup*& group = choices[parent];
      if (!group) group = new QActionGroup(&window);
      a->setActionGroup(group);
    }
    if (shape.hidden) a->setVisible(false);
    if (toolBar) {
      toolBar->addAction(a);
      // This per-action style overrides the toolbar's text-beside-icon style for this one button.
      if (!shape.textBesideIcon)
        if (auto* b = qobject_cast<QToolButton*>(toolBar->widgetForAction(a)))
          b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    if (menu) menu->addAction(a);
    // A later shape with the same name replaces the earlier entry in the map.
    actions_[shape.name] = a;
  }
}

QAction* WindowItems::ActionNamed(const std::string& name) const {
  const auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

QMenu* WindowItems::Menu(const std::string& name) const {
  const auto it = menus_.find(name);
  return it == menus_.end() ? nullptr : it->second;
}

QToolBar* WindowItems::ToolBar(const std::string& name) const {
  const auto it = toolBars_.find(name);
  return it == toolBars_.end() ? nullptr : it->second;
}

// When an action and a menu share the name, both are changed.
void WindowItems::SetText(const std::string& name, const QString& text) {
  if (QAction* a = ActionNamed(name)) a->setText(text);
  if (QMenu* m = Menu(name)) m->setTitle(text);
}

void WindowItems::SetToolTip(const std::string& name, const QString& text) {
  if (QAction* a = ActionNamed(name)) a->setToolTip(text);
}

}  // namespace qtglue
