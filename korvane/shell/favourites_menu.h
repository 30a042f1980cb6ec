#pragma once
// The favourites button's menu: the fixed items the command table builds, then the favourites
// folder as a tree, rebuilt whenever the menu opens and after each of its commands.
#include <QDialog>
#include <QObject>
#include <functional>
#include <string>

class QComboBox;
class QLineEdit;
class QMenu;

namespace korvane::rules {
struct InterfaceTexts;
}

namespace korvane::shell {

class FavouritesMenu : public QObject {
  Q_OBJECT
 public:
  // Entries after the items the menu holds now are the built ones. navigate gets an entry's
  // address in navigation form.
  FavouritesMenu(QMenu* menu, std::string folder, std::function<void(const std::string&)> navigate);

  void Rebuild();
  const std::string& Folder() const { return folder_; }

  // The add dialog with the page's title and address (display form); the question before
  // replacing uses the texts' "win" buttons.
  void Add(QWidget* parent, const QString& title, const QString& address, const rules::InterfaceTexts& texts);
  // Opens the folder (made when missing) in the desktop's file manager.
  void Organise();

 private:
  QMenu* menu_;
  int fixedItems_;
  std::string folder_;
  std::function<void(const std::string&)> navigate_;
};

// The add dialog: title and address, both editable, and the folder or one of its sub-folders.
class AddFavouriteDialog : public QDialog {
  Q_OBJECT
 public:
  AddFavouriteDialog(const std::string& folder, const QString& title, const QString& address,
                     QWidget* parent);
  QString Title() const;
  QString Address() const;
  // Relative to the favourites folder; empty for the folder itself.
  QString SubFolder() const;

 private:
  QLineEdit* title_;
  QLineEdit* address_;
  QComboBox* folder_;
};

// The application title without the characters a file name may not hold, as the dialog's title.
QString FavouriteTitle(const QString& pageTitle);

}  // namespace korvane::shell
