#pragma once
// The main window's second tool bar: the favourites button, the address box suggesting the
// visited addresses, and Go.
#include <QToolBar>
#include <string>

#include "korvane/shell/core/interface_texts.h"

class QLabel;
class QLineEdit;
class QMenu;
class QStringListModel;
class QToolButton;

namespace korvane::shell {

class VisitedAddresses;

class AddressBar : public QToolBar {
  Q_OBJECT
 public:
  AddressBar(VisitedAddresses& visited, QMenu* favorites, QWidget* parent);

  QLineEdit* Box() const { return box_; }
  void ApplyTexts(const InterfaceTexts& texts);
  // Shows a page's address (display form) unless the user is typing in the box.
  void ShowUnlessEditing(const QString& displayAddress);
  // Go follows the length of the box's text.
  void UpdateGo();
  // Keeps a loaded web page's address (display form) among the visited ones.
  void RememberVisited(const std::string& displayAddress);

 signals:
  void GoRequested();

 private:
  void ShowSuggestions();

  VisitedAddresses& visited_;
  QToolButton* favoriteButton_ = nullptr;
  QLabel* label_ = nullptr;
  QLineEdit* box_ = nullptr;
  QStringListModel* suggestions_ = nullptr;
  QToolButton* goButton_ = nullptr;
};

}  // namespace korvane::shell
