/*
 * Builds the favourites menu from the favourites folder and adds new favourites through a dialog.
 * The constructor counts the menu's existing actions as fixed, and Rebuild, run on every
 * aboutToShow and after each command, replaces only the entries after them. Build turns the tree
 * ReadFavourites returns into submenus and actions whose trigger passes the address, in navigation
 * form, to the navigate callback. Add runs AddFavouriteDialog, writes the entry and asks before
 * writing over an existing file.
 */
#include "korvane/shell/favourites_menu.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QStyle>
#include <QUrl>
#include <filesystem>

#include "common/fit_text.h"
#include "korvane/shell/about_dialog.h"
#include "korvane/rules/address_aliases.h"
#include "korvane/rules/favourites.h"
#include "korvane/rules/interface_texts.h"
#include "qtglue/text_conversion.h"

namespace korvane::shell {
namespace {

// Widest caption in pixels; longer names are shortened by FitTextToWidth using the menu font's
// measure.
constexpr int kCaptionWidth = 280;

using qtglue::Q;

// Any image code besides the folder and Vkontakte ones gets the file-link icon.
QIcon ImageOf(const QStyle* style, int image) {
  switch (image) {
    case rules::kFolderImage:
      return style->standardIcon(QStyle::SP_DirIcon);
    case rules::kVkontakteImage:
      return style->standardIcon(QStyle::SP_DriveNetIcon);
    default:
      return style->standardIcon(QStyle::SP_FileLinkIcon);
  }
}

// Recursive: Empty items become disabled entries, Folder items become submenus built from their
// children, and every other item becomes an action that navigates.
void Build(QMenu* menu, const std::vector<rules::FavouriteItem>& items, const TextWidthFn& measure,
           const std::function<void(const std::string&)>& navigate) {
  const QStyle* style = menu->style();
  for (const auto& item : items) {
    if (item.kind == rules::FavouriteItem::Kind::Empty) {
      menu->addAction(Q(item.name))->setEnabled(false);
      continue;
    }
    const QString caption = Q(FitTextToWidth(item.name, kCaptionWidth, measure));
    if (item.kind == rules::FavouriteItem::Kind::Folder) {
      QMenu* sub = menu->addMenu(ImageOf(style, item.image), caption);
      Build(sub, item.children, measure, navigate);
      continue;
    }
    QAction* a = menu->addAction(ImageOf(style, item.image), caption);
    a->setData(Q(item.address));
    // The address is copied into the lambda because items is the temporary vector Rebuild passes
    // in, and it is gone before any click.
    const std::string address = item.address;
    // With the menu as the context object, the connection ends when the menu is destroyed.
    QObject::connect(a, &QAction::triggered, menu,
                     [navigate, address] { navigate(rules::ToNavigationAddress(address)); });
  }
}

}  // namespace

QString FavouriteTitle(const QString& pageTitle) {
  QString title = pageTitle + QStringLiteral(" - Korvane");
  // Removes every occurrence of each of the nine characters, so "A: B?" becomes "A B - Korvane".
  for (QChar c : QStringLiteral("\"*/:<>?\\|")) title.remove(c);
  return title;
}

// fixedItems_ is taken here, so only actions added before construction count as fixed; the object
// is parented to the menu and dies with it.
FavouritesMenu::FavouritesMenu(QMenu* menu, std::string folder,
                               std::function<void(const std::string&)> navigate)
    : QObject(menu),
      menu_(menu),
      fixedItems_(static_cast<int>(menu->actions().size())),
      folder_(std::move(folder)),
      navigate_(std::move(navigate)) {
  connect(menu_, &QMenu::aboutToShow, this, &FavouritesMenu::Rebuild);
  Rebuild();
}

void FavouritesMenu::Rebuild() {
  const auto actions = menu_->actions();
  // Only built entries go: submenus are deleted, and actions only when the menu owns them.
  // Deletion is deferred until control returns to the event loop, so the objects stay valid while
  // the current signal is handled.
  for (qsizetype i = fixedItems_; i < actions.size(); ++i) {
    menu_->removeAction(actions[i]);
    if (QMenu* sub = actions[i]->menu()) sub->deleteLater();
    if (actions[i]->parent() == menu_) actions[i]->deleteLater();
  }
  const QFontMetrics metrics(menu_->font());
  // measure holds a reference to metrics, so it is valid only during this call, and Build uses it
  // only while it runs.
  const TextWidthFn measure = [&metrics](std::string_view text) {
    return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  };
  Build(menu_, rules::ReadFavourites(folder_), measure, navigate_);
}

void FavouritesMenu::Add(QWidget* parent, const QString& title, const QString& address,
                         const rules::InterfaceTexts& texts) {
  AddFavouriteDialog dialog(folder_, FavouriteTitle(title), address, parent);
  if (dialog.exec() != QDialog::Accepted) return;
  const std::string name = dialog.Title().toStdString();
  const std::string sub = dialog.SubFolder().toStdString();
  const std::string typed = dialog.Address().toStdString();
  // The first call passes false; when it reports Exists the user is asked, with the file's name,
  // and only Ok repeats the call with true.
  rules::AddOutcome outcome = rules::AddFavourite(folder_, sub, name, typed, false);
  if (outcome.result == rules::AddResult::Exists) {
    const int answer =
        ShowMessageDialog(parent, QFileInfo(Q(outcome.path)).fileName(), QStringLiteral("Korvane"), 1,
                          {Q(texts["ys"]), Q(texts["no"])}, QMessageBox::Ok | QMessageBox::Cancel);
    if (answer == QMessageBox::Ok) outcome = rules::AddFavourite(folder_, sub, name, typed, true);
  }
  Rebuild();
}

void FavouritesMenu::Organise() {
  std::error_code ec;
  // The error_code overload keeps a failed create from throwing; the folder is opened either way.
  std::filesystem::create_directories(folder_, ec);
  QDesktopServices::openUrl(QUrl::fromLocalFile(Q(folder_)));
  Rebuild();
}

AddFavouriteDialog::AddFavouriteDialog(const std::string& folder, const QString& title,
                                       const QString& address, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("AddFavouriteDialog"));
  setWindowTitle(QStringLiteral("Korvane"));
  title_ = new QLineEdit(title, this);
  title_->setObjectName(QStringLiteral("FavouriteTitle"));
  address_ = new QLineEdit(address, this);
  address_->setObjectName(QStringLiteral("FavouriteAddress"));
  folder_ = new QComboBox(this);
  folder_->setObjectName(QStringLiteral("FavouriteFolder"));
  // The top entry carries empty data, which is what SubFolder returns for the favourites folder
  // itself.
  folder_->addItem(QStringLiteral("Избранное"), QString());
  // Sub-folders as the menu shows them: links are not entered.
  const QDir top(Q(folder));
  // Walks the whole tree without symbolic links, so a folder at folder/News/Local is listed as
  // "News/Local"; the entries are sorted without regard to case.
  QDirIterator it(Q(folder), QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                  QDirIterator::Subdirectories);
  QStringList subs;
  while (it.hasNext()) subs << top.relativeFilePath(it.next());
  subs.sort(Qt::CaseInsensitive);
  for (const QString& sub : subs) folder_->addItem(sub, sub);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("Имя:"), title_);
  form->addRow(QStringLiteral("Адрес:"), address_);
  form->addRow(QStringLiteral("Папка:"), folder_);
  form->addRow(buttons);
  resize(480, sizeHint().height());
}

QString AddFavouriteDialog::Title() const { return title_->text(); }
QString AddFavouriteDialog::Address() const { return address_->text(); }
// Returns the entry's data rather than its text, so the top entry gives an empty string.
QString AddFavouriteDialog::SubFolder() const { return folder_->currentData().toString(); }

}  // namespace korvane::shell
