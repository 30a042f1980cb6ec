#pragma once
// The main window's second tool bar: the favourites button, the address box suggesting the
// visited addresses, and Go.
#include <QToolBar>
#include <string>

#include "korvane/rules/interface_texts.h"

class QLabel;
class QLineEdit;
class QMenu;
class QStringListModel;
class QToolButton;
class QUrl;

namespace korvane::rules {
class VisitedAddresses;
}

namespace korvane::shell {

// The address as the user reads it: a Unicode host where its labels keep to one script (so a
// look-alike mixed-script host stays punycode), percent-escapes decoded where typing the result
// back loads the very same address. Without the shell's aliases (ToDisplayAddress).
QString ReadableAddress(const QUrl& url);

class AddressBar : public QToolBar {
  Q_OBJECT
 public:
  // At most this many suggestions are offered at once.
  static constexpr int kSuggestions = 100;

  AddressBar(rules::VisitedAddresses& visited, QMenu* favorites, QWidget* parent);

  QLineEdit* Box() const { return box_; }
  void ApplyTexts(const rules::InterfaceTexts& texts);
  // Shows a page's address (display form) unless the user has an edit not yet sent with Go.
  void ShowUnlessEditing(const QString& displayAddress);
  // Go was asked for: the box's text is no longer the user's unsent edit.
  void EditSent();
  // Go follows the length of the box's text.
  void UpdateGo();
  // Keeps a loaded web page's address (display form) among the visited ones.
  void RememberVisited(const std::string& displayAddress);
  // The suggestions offered for the text now in the box.
  QStringList Suggestions() const;

 signals:
  void GoRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnEdited(const QString& text);

  rules::VisitedAddresses& visited_;
  QToolButton* favoriteButton_ = nullptr;
  QLabel* label_ = nullptr;
  QLineEdit* box_ = nullptr;
  QStringListModel* suggestions_ = nullptr;
  QToolButton* goButton_ = nullptr;
  bool lastKeyDeletes_ = false;  // a deletion is never completed again
};

}  // namespace korvane::shell
