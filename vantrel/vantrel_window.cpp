/*
 * Builds Vantrel's main window and runs its work: scanning a browser's cache into a list, copying
 * selected entries out, deleting files or rows, and clearing a cache. Menus and bars come from the
 * command table, and the window switches its EnabledRule groups as work starts and stops and as
 * the selection changes. Filter settings live in stt.ini: the filter bar's controls are loaded
 * from it, and every change is written back and turned into filter_, which each Scan uses. Scan,
 * copy and clear run synchronously through the progress window between BeginWork and EndWork, and
 * a close asked for meanwhile waits for EndWork.
 */
#include "vantrel/vantrel_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <string_view>

#include "cachesearch/cache_folder.h"
#include "cachesearch/cache_walk.h"
#include "cachesearch/copy_engine.h"
#include "cachesearch/file_size_text.h"
#include "cachesearch/gui/cache_progress_window.h"
#include "cachesearch/save_names.h"
#include "common/maker_site.h"
#include "qtglue/text_conversion.h"

namespace vantrel {
namespace {

using cachesearch::CacheEntry;
using cachesearch::ProgressMode;

// Item data kept in column 0 under these roles: full path, time, size in bytes and type. Sorting
// and copying read these values instead of the display texts.
constexpr int kPathRole = Qt::UserRole;
constexpr int kTimeRole = Qt::UserRole + 1;  // milliseconds since the epoch
constexpr int kSizeRole = Qt::UserRole + 2;
constexpr int kTypeRole = Qt::UserRole + 3;
// Leading padding before the status bar's text.
const QString kSevenSpaces = QStringLiteral("       ");

using qtglue::Q;
using qtglue::S;

// A small drawn icon: a disc in a colour with a letter.
QIcon DiscIcon(QColor colour, const QString& letter, int size = 16) {
  // A transparent square pixmap; the disc leaves one pixel of margin on each side.
  QPixmap p(size, size);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setBrush(colour);
  g.setPen(Qt::NoPen);
  g.drawEllipse(1, 1, size - 2, size - 2);
  g.setPen(Qt::white);
  QFont f = g.font();
  f.setBold(true);
  // The letter is two thirds of the icon's height, so 10 pixels for a 16-pixel icon.
  f.setPixelSize(size * 2 / 3);
  g.setFont(f);
  g.drawText(QRect(0, 0, size, size), Qt::AlignCenter, letter);
  return QIcon(p);
}

QIcon BrowserIcon(int kind) {
  static const char* letters[cachesearch::kBrowserKinds] = {"K", "O", "F", "C"};
  static const QColor colours[cachesearch::kBrowserKinds] = {QColor(40, 110, 200), QColor(200, 30, 40),
                                                            QColor(230, 120, 20), QColor(60, 160, 70)};
  // An out-of-range kind draws the icon of kind 0.
  const int k = kind >= 0 && kind < cachesearch::kBrowserKinds ? kind : 0;
  return DiscIcon(colours[k], QString::fromLatin1(letters[k]));
}

// The user's date and time format, with seconds.
QString TimeText(const QDateTime& t) {
  const QLocale locale;
  QString time = locale.timeFormat(QLocale::ShortFormat);
  // The short format may lack seconds: "HH:mm" becomes "HH:mm:ss" and "h:mm AP" becomes "h:mm:ss
  // AP"; a format without "mm" is replaced by "HH:mm:ss".
  if (!time.contains(QLatin1String("ss"))) {
    const qsizetype mm = time.indexOf(QLatin1String("mm"));
    if (mm >= 0)
      time.insert(mm + 2, QLatin1String(":ss"));
    else
      time = QStringLiteral("HH:mm:ss");
  }
  return locale.toString(t, locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + time);
}

// Keeps only digits and Backspace in an edit; control keys (arrows, Tab) pass.
bool IsDroppedKey(const QKeyEvent* key) {
  // Backspace is let through explicitly, because its text is a control character.
  if (key->key() == Qt::Key_Backspace) return false;
  const QString text = key->text();
  // Keys without printable text, such as arrows and Tab, pass; so do printable keys made only of
  // digits.
  if (text.isEmpty() || !text.at(0).isPrint()) return false;
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return true;
  return false;
}

}  // namespace

// The program folder must end in a separator, because file names are appended to it directly.
VantrelWindow::VantrelWindow(const std::string& programFolder, QWidget* parent)
    : QMainWindow(parent),
      programFolder_(programFolder),
      texts_(programFolder + "cvstt.ini"),
      settings_(programFolder + "stt.ini") {
  setWindowTitle(QStringLiteral("Vantrel"));
  setWindowIcon(DiscIcon(QColor(90, 60, 150), QStringLiteral("V"), 32));
  resize(950, 530);
  // Default dialogs, which tests replace. The save dialog does not ask before overwriting an
  // existing file.
  askSaveName = [this](const QString& proposed, const QString& filter) {
    return QFileDialog::getSaveFileName(this, QString(), proposed, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
  };
  askFolder = [this] {
    return QFileDialog::getExistingDirectory(
        this, QStringLiteral("Выберите папку для сохранения обработанных файлов"));
  };

  // 1. Texts, menus and bars.
  BuildMenus();
  BuildToolBar();
  BuildFilterBar();
  BuildList();
  statusIcon_ = new QLabel(this);
  statusText_ = new QLabel(this);
  statusBar()->addWidget(statusIcon_);
  statusBar()->addWidget(statusText_, 1);
  // Esc stops the running scan, copy or clear, as the status text says while work runs.
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(esc, &QShortcut::activated, this, &VantrelWindow::Stop);

  cachesearch::ProgressTexts pt;
  pt.search = Text("bdy", "sccsch", "Поиск");
  pt.copy = Text("bdy", "scccpy", "Копирование");
  pt.clear = Text("bdy", "sccclr", "Очистка кэша");
  pt.cancel = Text("bdy", "ccl", "Отмена");
  // The progress window receives the work texts read from cvstt.ini above.
  progress_ = std::make_unique<cachesearch::CacheProgressWindow>(pt, QStringLiteral("Копирование "),
                                                                 cachesearch::CopyNaming::Source, this);

  // 3. Signatures: without them nothing is typed, so say so, and go on with the rest.
  const std::string sgn = programFolder_ + "sgn.txt";
  // On failure signatures_ keeps its initial value and the error appears in a non-modal box, so
  // the window still opens.
  if (auto loaded = cachesearch::LoadSignatureList(sgn))
    signatures_ = std::move(*loaded);
  else
    ShowError(QStringLiteral("%1: %2").arg(Q(sgn), QString::fromLocal8Bit(loaded.error().c_str())));
  // 4-6. Settings into the controls, written back, the filter derived, then every change saved.
  ApplySettings();
  // Runs even when nothing has changed, so a missing stt.ini gets every value written at once.
  SaveFilter();
  FilterChanged();
  saveOnChange_ = true;
  // 7. The status bar picture.
  statusIcon_->setPixmap(BrowserIcon(0).pixmap(16, 16));
  statusText_->setText(kSevenSpaces);
}

VantrelWindow::~VantrelWindow() = default;

QString VantrelWindow::Text(const char* section, const char* key, const char* fallback) const {
  return Q(texts_.ReadString(section, key, fallback));
}

QString VantrelWindow::BrowserName(int kind) const {
  const auto* names = cachesearch::BrowserNamesOf(kind);
  return names ? Text("Form", names->vantrelKey, names->vantrelDefault) : QString();
}

void VantrelWindow::BuildMenus() {
  // The table owns the actions, menus and bars; it is created first because everything else is
  // looked up in it.
  commands_ = std::make_unique<VantrelCommands>(*this, VantrelCommandRows());
  for (const CommandRow& row : commands_->Rows()) {
    if (!row.name) continue;
    const int browser = BrowserOfCommand(row.command);
    // Browser rows take the browser's display name. Other captioned rows read cvstt.ini's [Form]
    // section under textKey, or under their own name when they have none, with the caption as the
    // fallback. Rows with neither, such as the popup menus, keep their text.
    const QString text = browser >= 0 ? BrowserName(browser)
                         : row.caption ? Text("Form", row.textKey ? row.textKey : row.name, row.caption)
                                       : QString();
    if (text.isEmpty()) continue;
    commands_->SetText(row.name, text);
    // Tool bar buttons also show their text as a tool tip.
    if (row.parent && std::string_view(row.parent) == kToolBar) commands_->SetToolTip(row.name, text);
  }
  // Every rule but Always starts off, and each is switched on when its condition first holds.
  for (EnabledRule rule :
       {EnabledRule::BrowserChosen, EnabledRule::Working, EnabledRule::WithSelection, EnabledRule::SeveralRows})
    commands_->Enable(rule, false);
  // Every row's handler is Window, so all commands arrive in RunCommand.
  commands_->Handle(Handler::Window, this, [this](Command command, bool checked) { RunCommand(command, checked); });
}

void VantrelWindow::RunCommand(Command command, bool checked) {
  const int browser = BrowserOfCommand(command);
  if (browser >= 0) {
    const BrowserCommands& c = CommandsOfBrowser(browser);
    if (command == c.choose) ChooseBrowser(browser);
    if (command == c.clear) ClearCache(browser);
    // The check item's state shows or hides that browser's tool bar button.
    if (command == c.showButton) browserButtons_[static_cast<std::size_t>(browser)]->setVisible(checked);
    return;
  }
  switch (command) {
    case Command::Exit:
      close();
      break;
    case Command::Scan:
      Scan();
      break;
    case Command::Stop:
      Stop();
      break;
    case Command::CopySelection:
      CopySelection();
      break;
    case Command::SelectAll:
      SelectAll();
      break;
    case Command::DeleteSelectedFiles:
      DeleteSelectedFiles();
      break;
    case Command::DeleteSelectedRows:
      DeleteSelectedRows();
      break;
    case Command::ShowAbout:
      ShowAbout();
      break;
    default:
      break;
  }
}

void VantrelWindow::ShowAbout() {
  // A dialog on the stack run with exec(), so it is modal; its labels are parented to it and go
  // with it.
  QDialog about(this);
  about.setWindowTitle(Text("mm", "mmh4", "О программе"));
  auto* layout = new QVBoxLayout(&about);
  auto* picture = new QLabel(&about);
  picture->setPixmap(windowIcon().pixmap(32, 32));
  layout->addWidget(picture);
  layout->addWidget(new QLabel(QStringLiteral("Vantrel v1.0"), &about));
  const QString site =
      QString::fromLatin1(korvane::MakerSite.data(), static_cast<qsizetype>(korvane::MakerSite.size()));
  // Underlined until the mouse is over it, as links in the maker's windows do.
  const auto linkText = [site](bool underlined) {
    return QStringLiteral("<a href=\"%1\" style=\"text-decoration:%2\">%1</a>")
        .arg(site, underlined ? QStringLiteral("underline") : QStringLiteral("none"));
  };
  auto* link = new QLabel(linkText(true), &about);
  link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  // linkHovered passes the link while the mouse is over it and an empty string when it leaves:
  // underlined when away, plain with a hand cursor when over.
  connect(link, &QLabel::linkHovered, link, [link, linkText](const QString& hovered) {
    link->setText(linkText(hovered.isEmpty()));
    // New text resets the label's own hover cursor.
    link->setCursor(hovered.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
  });
  // A click opens the site through the desktop's URL handler.
  connect(link, &QLabel::linkActivated, [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
  layout->addWidget(link);
  layout->addWidget(new QLabel(QStringLiteral("vantrel@halvenor.example"), &about));
  auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
  connect(ok, &QDialogButtonBox::accepted, &about, &QDialog::accept);
  layout->addWidget(ok);
  about.exec();
}

void VantrelWindow::BuildToolBar() {
  // The bar's actions are already in place from the table; this adds their icons and names their
  // buttons so they can be looked up.
  QToolBar* bar = commands_->ToolBar(kToolBar);
  // Their own pictures; the buttons named as their items.
  const std::pair<const char*, QIcon> tools[] = {
      {"RefrashTB", DiscIcon(QColor(40, 140, 60), QStringLiteral("↻"))},
      {"StopTB", DiscIcon(QColor(190, 40, 40), QStringLiteral("■"))},
      {"SaveTB", DiscIcon(QColor(40, 90, 170), QStringLiteral("↓"))},
      {"DeleteTB", DiscIcon(QColor(120, 120, 120), QStringLiteral("×"))},
  };
  for (const auto& [name, icon] : tools) {
    QAction* a = commands_->ActionNamed(name);
    a->setIcon(icon);
    if (QWidget* b = bar->widgetForAction(a)) b->setObjectName(QString::fromLatin1(name));
  }
  // Before them: the button that picks which browsers have a button, and those buttons.
  QAction* first = bar->actions().value(0);
  auto* addButtons = new QToolButton(bar);
  addButtons->setObjectName(QStringLiteral("ElToolButton8"));
  addButtons->setToolTip(Text("hint", "addbtn", "Добавить кнопки"));
  addButtons->setArrowType(Qt::DownArrow);
  addButtons->setMenu(commands_->Menu(kButtonsMenu));
  addButtons->setPopupMode(QToolButton::InstantPopup);
  // The final order is the add-buttons button, the four browser buttons, a separator, and then the
  // table's tools.
  bar->insertWidget(first, addButtons);
  const QString cacheWord = Text("hint", "cache", "Кэш");
  static const char* names[cachesearch::kBrowserKinds] = {"IEbtn", "OPbtn", "MZbtn", "CHbtn"};
  for (int k = 0; k < cachesearch::kBrowserKinds; ++k) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(names[k]));
    b->setIcon(BrowserIcon(k));
    b->setToolTip(cacheWord + QLatin1Char(' ') + BrowserName(k));
    connect(b, &QToolButton::clicked, this, [this, k] { ChooseBrowser(k); });
    QAction* holder = bar->insertWidget(first, b);
    browserButtons_[static_cast<std::size_t>(k)] = holder;
    // Only browsers 0 and 1 start with a visible button and a ticked check item.
    commands_->Action(CommandsOfBrowser(k).showButton)->setChecked(k < 2);
    holder->setVisible(k < 2);
  }
  bar->insertSeparator(first);
}

void VantrelWindow::BuildFilterBar() {
  // The filter bar starts a new tool bar row beneath the commands.
  addToolBarBreak();
  QToolBar* bar = addToolBar(QStringLiteral("filter"));
  bar->setMovable(false);
  auto box = [this, bar](const char* name, const char* section,
                         std::initializer_list<std::pair<const char*, const char*>> items) {
    auto* b = new QComboBox(bar);
    b->setObjectName(QString::fromLatin1(name));
    for (const auto& [key, fallback] : items) b->addItem(Text(section, key, fallback));
    // No choice until ApplySettings runs; FilterChanged reads -1 as no bound and keeps the edit
    // grey.
    b->setCurrentIndex(-1);
    connect(b, qOverload<int>(&QComboBox::activated), this, &VantrelWindow::FilterChanged);
    return b;
  };
  auto edit = [this, bar](const char* name, const char* text) {
    auto* e = new QLineEdit(QString::fromLatin1(text), bar);
    e->setObjectName(QString::fromLatin1(name));
    e->setFixedWidth(60);
    // Key presses on the edit reach eventFilter, which drops everything but digits and editing
    // keys.
    e->installEventFilter(this);
    connect(e, &QLineEdit::textChanged, this, &VantrelWindow::FilterChanged);
    return e;
  };
  // Each box's items are read from its cvstt.ini section under keys such as "s0".."s4", with these
  // fallbacks; stt.ini stores the index in this order.
  sizeBox_ = box("ComboBox2", "TBs",
                 {{"s0", "не менее (Кб)"},
                  {"s1", "не более (Кб)"},
                  {"s2", "не менее 1 Мб"},
                  {"s3", "не более 1 Мб"},
                  {"s4", "размер любой"}});
  sizeEdit_ = edit("Edit1", "1000");
  ageBox_ = box("ComboBox3", "TBt",
                {{"t0", "не ранее (мин.)"}, {"t1", "не позже (мин.)"}, {"t2", "изменен любой"}});
  ageEdit_ = edit("Edit2", "60");
  kindBox_ = box("ComboBox1", "TBf",
                 {{"f0", "Аудио (MP3)"},
                  {"f1", "Видео (MP4, FLV, AVI, WMV, MOV)"},
                  {"f2", "Аудио/Видео (MP3, MP4, FLV, AVI, WMV, MOV)"},
                  {"f3", "Графика (JPG, PNG, GIF,BMP, ICO, SWF)"},
                  {"f4", "Все (*.*)"}});
  // The width is fixed, so a long kind text may not fit; FilterChanged then shows it as a tool
  // tip.
  kindBox_->setFixedWidth(177);
  for (QWidget* w :
       {static_cast<QWidget*>(sizeBox_), static_cast<QWidget*>(sizeEdit_), static_cast<QWidget*>(ageBox_),
        static_cast<QWidget*>(ageEdit_), static_cast<QWidget*>(kindBox_)})
    bar->addWidget(w);
}

void VantrelWindow::BuildList() {
  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("ListView1"));
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setHeaderLabels({Text("LV", "nme", "Имя"), Text("LV", "chg", "Изменен"), Text("LV", "typ", "Тип"),
                          Text("LV", "siz", "Размер"), Text("LV", "fld", "Папка"), QStringLiteral("rSize")});
  // Only the first five columns get widths, because the sixth, RawSizeColumn, stays hidden and
  // holds the byte count.
  const int widths[] = {270, 140, 56, 80, 180};
  for (int c = 0; c < 5; ++c) list_->setColumnWidth(c, widths[c]);
  list_->setColumnHidden(RawSizeColumn, true);
  list_->header()->setSectionsClickable(true);
  list_->header()->setSortIndicatorShown(false);
  // Header clicks sort through SortByColumn and its own click state rather than through Qt's
  // sorting, so the indicator stays hidden.
  connect(list_->header(), &QHeaderView::sectionClicked, this, &VantrelWindow::SortByColumn);
  connect(list_, &QTreeWidget::itemSelectionChanged, this, &VantrelWindow::SelectionChanged);
  // A double-click, like Enter in eventFilter, copies the selection.
  connect(list_, &QTreeWidget::itemDoubleClicked, this, &VantrelWindow::CopySelection);
  list_->installEventFilter(this);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  QMenu* popup = commands_->Menu(kListMenu);
  // The request gives a point in viewport coordinates, which is mapped to the screen for the
  // popup.
  connect(list_, &QWidget::customContextMenuRequested, popup,
          [this, popup](const QPoint& at) { popup->popup(list_->viewport()->mapToGlobal(at)); });
  setCentralWidget(list_);
}

void VantrelWindow::ApplySettings() {
  const cachesearch::FilterSettings s = cachesearch::ReadFilterSettings(settings_);
  // Saving is turned off while the controls are set, because setText fires FilterChanged;
  // afterwards it is restored to whatever it was.
  const bool wasSaving = saveOnChange_;
  saveOnChange_ = false;
  // An index outside a box's items leaves that box with no choice.
  kindBox_->setCurrentIndex(s.kindIndex >= 0 && s.kindIndex < kindBox_->count() ? s.kindIndex : -1);
  sizeBox_->setCurrentIndex(s.sizeIndex >= 0 && s.sizeIndex < sizeBox_->count() ? s.sizeIndex : -1);
  ageBox_->setCurrentIndex(s.ageIndex >= 0 && s.ageIndex < ageBox_->count() ? s.ageIndex : -1);
  sizeEdit_->setText(Q(s.sizeText));
  ageEdit_->setText(Q(s.ageText));
  saveOnChange_ = wasSaving;
}

void VantrelWindow::SaveFilter() {
  cachesearch::FilterSettings s;
  s.kindIndex = kindBox_->currentIndex();
  s.sizeIndex = sizeBox_->currentIndex();
  s.sizeText = S(sizeEdit_->text());
  s.ageIndex = ageBox_->currentIndex();
  s.ageText = S(ageEdit_->text());
  cachesearch::WriteFilterSettings(settings_, s);
  cachesearch::DeriveFilter(s, filter_);  // an empty box keeps the derived state as it was
}

void VantrelWindow::FilterChanged() {
  // kindBox_ is the last control built.
  if (!kindBox_ || !sizeEdit_ || !ageEdit_) return;  // while the bar is being built
  if (saveOnChange_) SaveFilter();
  auto grey = [](QLineEdit* edit, bool enabled) { edit->setEnabled(enabled); };
  // Only indexes 0 and 1 take a typed number, so only then is the edit enabled; index 4, any size,
  // greys it.
  grey(sizeEdit_, sizeBox_->currentIndex() >= 0 && sizeBox_->currentIndex() < 2);
  grey(ageEdit_, ageBox_->currentIndex() >= 0 && ageBox_->currentIndex() < 2);
  // A tool tip appears only when the text is wider than the box less 20 pixels.
  const bool wide =
      kindBox_->fontMetrics().horizontalAdvance(kindBox_->currentText()) > kindBox_->width() - 20;
  kindBox_->setToolTip(wide ? kindBox_->currentText() : QString());
}

bool VantrelWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Returning true swallows the key, so a dropped character never reaches the edit.
    if ((watched == sizeEdit_ || watched == ageEdit_) && IsDroppedKey(key)) return true;
    // Enter in the list copies, as a double-click does, and goes no further.
    if (watched == list_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      CopySelection();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

QString VantrelWindow::StatusText() const { return statusText_->text(); }

void VantrelWindow::ShowBrowser() {
  statusText_->setText(kSevenSpaces + (browser_ >= 0 ? BrowserName(browser_) : QString()));
  if (browser_ >= 0) statusIcon_->setPixmap(BrowserIcon(browser_).pixmap(16, 16));
}

void VantrelWindow::BeginWork(int mode) {
  // The mode arrives as an int and is turned back into a ProgressMode; without a chosen browser,
  // kind 0 is passed.
  progress_->EnterMode(static_cast<ProgressMode>(mode), browser_ >= 0 ? browser_ : 0);
  statusText_->setText(kSevenSpaces + Text("bdy", "esc", "Нажмите Esc для отмены"));
  if (browser_ >= 0) statusIcon_->setPixmap(BrowserIcon(browser_).pixmap(16, 16));
  // Turns on Stop while the work runs.
  commands_->Enable(EnabledRule::Working, true);
}

void VantrelWindow::EndWork() {
  // Runs after every scan, copy or clear, whether it finished or was stopped, so the status bar
  // shows the browser again and Stop goes off.
  progress_->Cancel();
  ShowBrowser();
  commands_->Enable(EnabledRule::Working, false);
  // A close asked for while the work ran happens now that it has returned.
  if (closePending_) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void VantrelWindow::ShowError(const QString& text) {
  // Not modal: the program goes on, and the message stays until it is read.
  auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Vantrel"), text, QMessageBox::Ok, this);
  // Deleted when it is closed, since nothing else keeps the pointer; the object name lets tests
  // find it.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setObjectName(QStringLiteral("VantrelError"));
  box->setModal(false);
  box->show();
}

void VantrelWindow::ChooseBrowser(int kind) {
  // Ignored while work runs and for kinds outside 0..kBrowserKinds-1.
  if (progress_->Working() || kind < 0 || kind >= cachesearch::kBrowserKinds) return;
  // Ticks the browser's choice item even when the choice came from a tool bar button.
  commands_->Action(CommandsOfBrowser(kind).choose)->setChecked(true);
  browser_ = kind;
  folder_ = cachesearch::CacheFolder(kind);
  ShowBrowser();
  // Choosing a browser always rescans its folder.
  Scan();
}

void VantrelWindow::Scan() {
  if (progress_->Working() || browser_ < 0) return;
  // From the first scan on, Refresh has a browser to scan again.
  commands_->Enable(EnabledRule::BrowserChosen, true);
  list_->clear();
  BeginWork(static_cast<int>(ProgressMode::Search));
  // A copy of the derived filter, with the folder, recursion and a fixed reference time added;
  // ages are measured from that one instant for the whole scan.
  cachesearch::CacheFilter f = filter_;
  f.folder = folder_;
  f.recurse = true;
  f.reference = cachesearch::Clock::now();
  // Runs until the end or until it is cancelled through the progress control; each entry found
  // becomes a row at once.
  cachesearch::ScanCache(f, signatures_, progress_->Control(ProgressMode::Search),
                         [this](CacheEntry e) { AddRow(e); });
  EndWork();
  // Sorted through the same click state that a header click uses.
  SortByColumn(TimeColumn);  // newest first
}

void VantrelWindow::AddRow(const CacheEntry& e) {
  auto* item = new QTreeWidgetItem(list_);
  // The time is kept as milliseconds since the epoch, both for the displayed text and for sorting.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(e.time.time_since_epoch()).count();
  item->setText(NameColumn, Q(e.name));
  item->setText(TimeColumn, TimeText(QDateTime::fromMSecsSinceEpoch(ms)));
  item->setText(TypeColumn, Q(e.type));
  // The unit texts come from cvstt.ini, and the decimal point from the locale.
  cachesearch::SizeUnits units{S(Text("bdy", "kb", "Кб")), S(Text("bdy", "mb", "М")),
                               S(Text("bdy", "gb", "Гб"))};
  item->setText(SizeColumn, Q(cachesearch::FormatFileSize(e.size, units, S(QLocale().decimalPoint()))));
  // The folder column names the browser, not the file's folder.
  item->setText(FolderColumn, BrowserName(browser_));
  item->setText(RawSizeColumn, QString::number(e.size));
  item->setData(0, kPathRole, Q(e.path));
  item->setData(0, kTimeRole, QVariant::fromValue<qint64>(ms));
  item->setData(0, kSizeRole, QVariant::fromValue<qint64>(e.size));
  item->setData(0, kTypeRole, Q(e.type));
  // Updated for each row, so SeveralRows turns on as soon as a second row arrives.
  SelectionChanged();
}

void VantrelWindow::Stop() { progress_->Cancel(); }

void VantrelWindow::SelectionChanged() {
  // More than one row enables Select all; any selected row enables copying and deleting.
  commands_->Enable(EnabledRule::SeveralRows, list_->topLevelItemCount() > 1);
  commands_->Enable(EnabledRule::WithSelection, !list_->selectedItems().isEmpty());
}

void VantrelWindow::SelectAll() {
  list_->selectAll();
  list_->setFocus();
}

void VantrelWindow::SortByColumn(int column) {
  if (column < 0) return;
  // The click state decides the key and the direction, and repeating a column reverses it, as the
  // tests show. A column with no key leaves the list unchanged.
  const cachesearch::SortOrder order = sorting_.Click(static_cast<std::size_t>(column));
  if (order.key == cachesearch::SortKey::None) return;
  QList<QTreeWidgetItem*> items;
  while (list_->topLevelItemCount() > 0) items.push_back(list_->takeTopLevelItem(0));
  // With descending set, 5 comes before 3; otherwise 3 comes before 5.
  const auto before = [descending = order.descending](auto x, auto y) { return descending ? x > y : x < y; };
  auto compare = [&order, &before](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    switch (order.key) {
      case cachesearch::SortKey::Time:
        return before(a->data(0, kTimeRole).toLongLong(), b->data(0, kTimeRole).toLongLong());
      case cachesearch::SortKey::Size:
        return before(a->data(0, kSizeRole).toLongLong(), b->data(0, kSizeRole).toLongLong());
      case cachesearch::SortKey::Name:
      case cachesearch::SortKey::Type: {
        const int textColumn = order.key == cachesearch::SortKey::Name ? NameColumn : TypeColumn;
        // Case-insensitive text order: the sign of compare against 0 gives A to Z ascending and Z
        // to A descending.
        return before(QString::compare(a->text(textColumn), b->text(textColumn), Qt::CaseInsensitive), 0);
      }
      case cachesearch::SortKey::None:
        break;
    }
    return false;
  };
  // The sort is stable, so rows with equal keys keep their previous relative order.
  std::stable_sort(items.begin(), items.end(), compare);
  list_->addTopLevelItems(items);
  list_->scrollToTop();
}

void VantrelWindow::CopySelection() {
  if (progress_->Working()) return;
  QList<QTreeWidgetItem*> selected;
  // Selected rows are gathered in list order, not in the order they were selected.
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    if (list_->topLevelItem(i)->isSelected()) selected.push_back(list_->topLevelItem(i));
  if (selected.isEmpty()) return;
  std::vector<std::string> sources, targets;
  std::int64_t total = 0;
  // One row gets a save dialog for its file name; several rows get a folder dialog, and the plan
  // chooses their names.
  if (selected.size() == 1) {
    QTreeWidgetItem* item = selected.front();
    const std::string type = S(item->data(0, kTypeRole).toString());
    // A row without a type keeps the window's last filter, so the dialog offers what it offered
    // before.
    if (!type.empty()) lastSaveFilter_ = qtglue::FileDialogFilter(cachesearch::VantrelFilter(type));
    const QString chosen = askSaveName(item->text(NameColumn), lastSaveFilter_);
    // An empty answer means the dialog was cancelled, and nothing is copied.
    if (chosen.isEmpty()) return;
    sources = {S(item->data(0, kPathRole).toString())};
    // The type's extension is added when the chosen name lacks it: "clip" becomes "clip.flv",
    // while "kept.FLV" stays as it is.
    targets = {cachesearch::VantrelChosenName(S(chosen), type)};
    total = item->data(0, kSizeRole).toLongLong();
  } else {
    const QString folder = askFolder();
    if (folder.isEmpty()) return;
    std::vector<cachesearch::ListedFile> files;
    for (QTreeWidgetItem* item : selected)
      files.push_back({S(item->data(0, kPathRole).toString()), S(item->data(0, kTypeRole).toString()),
                       item->data(0, kSizeRole).toLongLong()});
    // The plan gives distinct target names in the folder, such as "entry.mp3" and "entry (2).mp3"
    // for two entries of one name, and sums their sizes.
    cachesearch::CopyPlan plan = cachesearch::VantrelSeveralFiles(files, S(folder));
    sources = std::move(plan.sources);
    targets = std::move(plan.targets);
    total = plan.total;
  }
  BeginWork(static_cast<int>(ProgressMode::Copy));
  // Runs synchronously; the result tells how many files were copied and why the copy stopped.
  const cachesearch::CopyResult r = progress_->CopyFiles(sources, targets, total);
  EndWork();
  // The failed file is the one after those copied, with the index clamped to the last source; with
  // 3 sources and 3 copied, the index is 2.
  if (r.status == cachesearch::CopyResult::Failed)
    ShowError(
        QStringLiteral("%1\n%2").arg(Q(sources[std::min(r.filesCopied, sources.size() - 1)]), Q(r.error)));
}

void VantrelWindow::DeleteSelectedRows() {
  if (progress_->Working()) return;
  list_->setUpdatesEnabled(false);
  // Deleting an item takes it out of the tree; updates are paused for the bulk removal.
  qDeleteAll(list_->selectedItems());
  list_->setUpdatesEnabled(true);
  SelectionChanged();
}

void VantrelWindow::DeleteSelectedFiles() {
  // With no browser chosen there are no listed files.
  if (progress_->Working() || folder_.empty()) return;
  list_->setUpdatesEnabled(false);
  // selectedItems returns a list taken before the loop, which keeps walking that list while rows
  // are deleted.
  for (QTreeWidgetItem* item : list_->selectedItems()) {
    const std::string path = S(item->data(0, kPathRole).toString());
    // A row goes only when its file was deleted; a file that stays keeps its row and its
    // selection, so the selection commands stay on.
    if (cachesearch::DeleteListedFile(path)) delete item;
  }
  list_->setUpdatesEnabled(true);
  SelectionChanged();
}

void VantrelWindow::ClearCache(int kind) {
  if (progress_->Working() || kind < 0 || kind >= cachesearch::kBrowserKinds) return;
  // The status bar and progress window show the browser being cleared.
  browser_ = kind;
  const std::string folder = cachesearch::CacheFolder(kind);
  BeginWork(static_cast<int>(ProgressMode::Clear));
  // Lets the progress window appear before the clear blocks the event loop.
  QCoreApplication::processEvents();
  const std::int64_t deleted = cachesearch::ClearCacheFolder(folder, progress_->Control(ProgressMode::Clear));
  EndWork();
  // A negative count means the clear refused the folder.
  if (deleted < 0) ShowError(QStringLiteral("%1: not a full folder path").arg(Q(folder)));
}

void VantrelWindow::closeEvent(QCloseEvent* event) {
  if (progress_->Working()) {
    // The running scan, copy or clear stops at its next check; the window closes when it has
    // returned (EndWork), never under it.
    closePending_ = true;
    progress_->Cancel();
    event->ignore();
    return;
  }
  // With no work running, the close goes ahead at once.
  event->accept();
}

}  // namespace vantrel
