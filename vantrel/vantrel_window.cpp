#include "vantrel/vantrel_window.h"

#include <unistd.h>
#include <QAction>
#include <QActionGroup>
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
#include <QMenuBar>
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
#include <cerrno>
#include <cstring>

#include "cachesearch/cache_folder.h"
#include "cachesearch/copy_engine.h"
#include "cachesearch/file_size_text.h"
#include "cachesearch/gui/cache_progress_window.h"
#include "cachesearch/save_names.h"
#include "common/maker_site.h"

namespace vantrel {
namespace {

using cachesearch::CacheEntry;
using cachesearch::ProgressMode;

constexpr int kPathRole = Qt::UserRole;
constexpr int kTimeRole = Qt::UserRole + 1;  // milliseconds since the epoch
constexpr int kSizeRole = Qt::UserRole + 2;
constexpr int kTypeRole = Qt::UserRole + 3;
const QString kSevenSpaces = QStringLiteral("       ");

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// A small drawn icon: a disc in a colour with a letter.
QIcon DiscIcon(QColor colour, const QString& letter, int size = 16) {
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
  f.setPixelSize(size * 2 / 3);
  g.setFont(f);
  g.drawText(QRect(0, 0, size, size), Qt::AlignCenter, letter);
  return QIcon(p);
}

QIcon BrowserIcon(int kind) {
  static const char* letters[] = {"K", "O", "F", "C"};
  static const QColor colours[] = {QColor(40, 110, 200), QColor(200, 30, 40), QColor(230, 120, 20),
                                   QColor(60, 160, 70)};
  const int k = kind >= 0 && kind < 4 ? kind : 0;
  return DiscIcon(colours[k], QString::fromLatin1(letters[k]));
}

// The user's date and time format, with seconds.
QString TimeText(const QDateTime& t) {
  const QLocale locale;
  QString time = locale.timeFormat(QLocale::ShortFormat);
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
  if (key->key() == Qt::Key_Backspace) return false;
  const QString text = key->text();
  if (text.isEmpty() || !text.at(0).isPrint()) return false;
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return true;
  return false;
}

}  // namespace

VantrelWindow::VantrelWindow(const std::string& programFolder, QWidget* parent)
    : QMainWindow(parent),
      programFolder_(programFolder),
      texts_(programFolder + "cvstt.ini"),
      settings_(programFolder + "stt.ini") {
  setWindowTitle(QStringLiteral("Vantrel"));
  setWindowIcon(DiscIcon(QColor(90, 60, 150), QStringLiteral("V"), 32));
  resize(950, 530);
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
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(esc, &QShortcut::activated, this, &VantrelWindow::Stop);

  cachesearch::ProgressTexts pt;
  pt.search = Text("bdy", "sccsch", "Поиск");
  pt.copy = Text("bdy", "scccpy", "Копирование");
  pt.clear = Text("bdy", "sccclr", "Очистка кэша");
  pt.cancel = Text("bdy", "ccl", "Отмена");
  progress_ = std::make_unique<cachesearch::CacheProgressWindow>(pt, QStringLiteral("Копирование "),
                                                                 cachesearch::CopyNaming::Source, this);

  // 3. Signatures: without them nothing is typed, so say so, and go on with the rest.
  const std::string sgn = programFolder_ + "sgn.txt";
  try {
    signatures_ = cachesearch::LoadSignatureList(sgn);
  } catch (const std::exception& e) {
    ShowError(QStringLiteral("%1: %2").arg(Q(sgn), QString::fromLocal8Bit(e.what())));
  }
  // 4-6. Settings into the controls, written back, the filter derived, then every change saved.
  ApplySettings();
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
  QMenu* file = menuBar()->addMenu(Text("Form", "mmfle", "Файл"));
  file->addAction(Text("Form", "mmext", "Выход"), this, &QWidget::close);

  QMenu* cache = menuBar()->addMenu(Text("Form", "mmche", "Кэш"));
  auto* group = new QActionGroup(this);
  for (int k = 0; k < 4; ++k) {
    cacheItems_[k] = cache->addAction(BrowserName(k), this, [this, k] { ChooseBrowser(k); });
    cacheItems_[k]->setCheckable(true);
    group->addAction(cacheItems_[k]);
  }
  QMenu* clear = cache->addMenu(Text("Form", "mmclr", "Очистить кэш"));
  for (int k = 0; k < 4; ++k)
    clearItems_[k] = clear->addAction(BrowserName(k), this, [this, k] { ClearCache(k); });

  QMenu* action = menuBar()->addMenu(Text("Form", "mmsch", "Поиск"));
  refresh_ = action->addAction(Text("Form", "mmrsh", "Обновить"), this, &VantrelWindow::Scan);
  refresh_->setShortcut(Qt::Key_F5);
  stop_ = action->addAction(Text("Form", "mmstp", "Стоп"), this, &VantrelWindow::Stop);

  QMenu* selected = menuBar()->addMenu(Text("Form", "mmsld", "Выделенное"));
  copy_ = selected->addAction(Text("Form", "mmcpy", "Копировать в ..."), this, &VantrelWindow::CopySelection);
  selectAll_ = selected->addAction(Text("Form", "mmsal", "Выделить все"), this, &VantrelWindow::SelectAll);
  selectAll_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  deleteWithFile_ = selected->addAction(Text("Form", "mmdlf", "Удалить с файлом"), this,
                                        &VantrelWindow::DeleteSelectedFiles);
  delete_ = selected->addAction(Text("Form", "mmdel", "Удалить из списка"), this,
                                &VantrelWindow::DeleteSelectedRows);
  delete_->setShortcut(Qt::Key_Delete);

  QMenu* help = menuBar()->addMenu(Text("Form", "mmhlp", "Справка"));
  help->addAction(Text("Form", "mmabt", "О программе"), this, [this] {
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
    connect(link, &QLabel::linkHovered, link, [link, linkText](const QString& hovered) {
      link->setText(linkText(hovered.isEmpty()));
      // New text resets the label's own hover cursor.
      link->setCursor(hovered.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    });
    connect(link, &QLabel::linkActivated, [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
    layout->addWidget(link);
    layout->addWidget(new QLabel(QStringLiteral("vantrel@halvenor.example"), &about));
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
    connect(ok, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    layout->addWidget(ok);
    about.exec();
  });

  for (QAction* a : {refresh_, stop_, copy_, selectAll_, deleteWithFile_, delete_}) a->setEnabled(false);
}

void VantrelWindow::BuildToolBar() {
  QToolBar* bar = addToolBar(QStringLiteral("tools"));
  bar->setMovable(false);
  auto* addButtons = new QToolButton(bar);
  addButtons->setObjectName(QStringLiteral("ElToolButton8"));
  addButtons->setToolTip(Text("hint", "addbtn", "Добавить кнопки"));
  addButtons->setArrowType(Qt::DownArrow);
  auto* buttonsMenu = new QMenu(addButtons);  // PopupMenu2
  addButtons->setMenu(buttonsMenu);
  addButtons->setPopupMode(QToolButton::InstantPopup);
  bar->addWidget(addButtons);
  const QString cacheWord = Text("hint", "cache", "Кэш");
  static const char* names[] = {"IEbtn", "OPbtn", "MZbtn", "CHbtn"};
  for (int k = 0; k < 4; ++k) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(names[k]));
    b->setIcon(BrowserIcon(k));
    b->setToolTip(cacheWord + QLatin1Char(' ') + BrowserName(k));
    connect(b, &QToolButton::clicked, this, [this, k] { ChooseBrowser(k); });
    QAction* holder = bar->addWidget(b);
    browserButtons_[k] = b;
    buttonItems_[k] = buttonsMenu->addAction(BrowserName(k));
    buttonItems_[k]->setCheckable(true);
    buttonItems_[k]->setChecked(k < 2);
    holder->setVisible(k < 2);
    connect(buttonItems_[k], &QAction::toggled, holder, &QAction::setVisible);
  }
  bar->addSeparator();
  auto tool = [this, bar](const char* name, int tag, QIcon icon, const QString& hint, auto slot) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(icon);
    b->setToolTip(hint);
    connect(b, &QToolButton::clicked, this, slot);
    bar->addWidget(b);
    taggedButtons_[tag] = b;
  };
  tool("RefrashTB", 1, DiscIcon(QColor(40, 140, 60), QStringLiteral("↻")), Text("Form", "mmrsh", "Обновить"),
       &VantrelWindow::Scan);
  tool("StopTB", 2, DiscIcon(QColor(190, 40, 40), QStringLiteral("■")), Text("Form", "mmstp", "Стоп"),
       &VantrelWindow::Stop);
  bar->addSeparator();
  tool("SaveTB", 0, DiscIcon(QColor(40, 90, 170), QStringLiteral("↓")),
       Text("Form", "mmcpy", "Копировать в ..."), &VantrelWindow::CopySelection);
  bar->addSeparator();
  tool("DeleteTB", 3, DiscIcon(QColor(120, 120, 120), QStringLiteral("×")),
       Text("Form", "mmdlf", "Удалить с файлом"), &VantrelWindow::DeleteSelectedFiles);
  for (int tag = 0; tag < 4; ++tag) SetEnbl(tag, false);
}

void VantrelWindow::BuildFilterBar() {
  addToolBarBreak();
  QToolBar* bar = addToolBar(QStringLiteral("filter"));
  bar->setMovable(false);
  auto box = [this, bar](const char* name, const char* section,
                         std::initializer_list<std::pair<const char*, const char*>> items) {
    auto* b = new QComboBox(bar);
    b->setObjectName(QString::fromLatin1(name));
    for (const auto& [key, fallback] : items) b->addItem(Text(section, key, fallback));
    b->setCurrentIndex(-1);
    connect(b, qOverload<int>(&QComboBox::activated), this, &VantrelWindow::FilterChanged);
    return b;
  };
  auto edit = [this, bar](const char* name, const char* text) {
    auto* e = new QLineEdit(QString::fromLatin1(text), bar);
    e->setObjectName(QString::fromLatin1(name));
    e->setFixedWidth(60);
    e->installEventFilter(this);
    connect(e, &QLineEdit::textChanged, this, &VantrelWindow::FilterChanged);
    return e;
  };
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
  const int widths[] = {270, 140, 56, 80, 180};
  for (int c = 0; c < 5; ++c) list_->setColumnWidth(c, widths[c]);
  list_->setColumnHidden(RawSizeColumn, true);
  list_->header()->setSectionsClickable(true);
  list_->header()->setSortIndicatorShown(false);
  connect(list_->header(), &QHeaderView::sectionClicked, this, &VantrelWindow::SortByColumn);
  connect(list_, &QTreeWidget::itemSelectionChanged, this, &VantrelWindow::SelectionChanged);
  connect(list_, &QTreeWidget::itemDoubleClicked, this, &VantrelWindow::CopySelection);
  list_->installEventFilter(this);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* popup = new QMenu(this);  // PopupMenu1
  copyPopup_ = popup->addAction(copy_->text(), this, &VantrelWindow::CopySelection);
  selectAllPopup_ = popup->addAction(selectAll_->text(), this, &VantrelWindow::SelectAll);
  deletePopup_ = popup->addAction(delete_->text(), this, &VantrelWindow::DeleteSelectedRows);
  deleteWithFilePopup_ = popup->addAction(deleteWithFile_->text(), this, &VantrelWindow::DeleteSelectedFiles);
  for (QAction* a : {copyPopup_, selectAllPopup_, deletePopup_, deleteWithFilePopup_}) a->setEnabled(false);
  connect(list_, &QWidget::customContextMenuRequested, popup,
          [this, popup](const QPoint& at) { popup->popup(list_->viewport()->mapToGlobal(at)); });
  setCentralWidget(list_);
}

void VantrelWindow::ApplySettings() {
  const cachesearch::FilterSettings s = cachesearch::ReadFilterSettings(settings_);
  const bool wasSaving = saveOnChange_;
  saveOnChange_ = false;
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
  if (!kindBox_ || !sizeEdit_ || !ageEdit_) return;  // while the bar is being built
  if (saveOnChange_) SaveFilter();
  auto grey = [](QLineEdit* edit, bool enabled) { edit->setEnabled(enabled); };
  grey(sizeEdit_, sizeBox_->currentIndex() >= 0 && sizeBox_->currentIndex() < 2);
  grey(ageEdit_, ageBox_->currentIndex() >= 0 && ageBox_->currentIndex() < 2);
  const bool wide =
      kindBox_->fontMetrics().horizontalAdvance(kindBox_->currentText()) > kindBox_->width() - 20;
  kindBox_->setToolTip(wide ? kindBox_->currentText() : QString());
}

bool VantrelWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((watched == sizeEdit_ || watched == ageEdit_) && IsDroppedKey(key)) return true;
    if (watched == list_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      CopySelection();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void VantrelWindow::SetEnbl(int tag, bool enabled) {
  if (tag >= 0 && tag < 4 && taggedButtons_[tag]) taggedButtons_[tag]->setEnabled(enabled);
}

QString VantrelWindow::StatusText() const { return statusText_->text(); }

void VantrelWindow::ShowBrowser() {
  statusText_->setText(kSevenSpaces + (browser_ >= 0 ? BrowserName(browser_) : QString()));
  if (browser_ >= 0) statusIcon_->setPixmap(BrowserIcon(browser_).pixmap(16, 16));
}

void VantrelWindow::BeginWork(int mode) {
  progress_->EnterMode(static_cast<ProgressMode>(mode), browser_ >= 0 ? browser_ : 0);
  statusText_->setText(kSevenSpaces + Text("bdy", "esc", "Нажмите Esc для отмены"));
  if (browser_ >= 0) statusIcon_->setPixmap(BrowserIcon(browser_).pixmap(16, 16));
  stop_->setEnabled(true);
  SetEnbl(2, true);
}

void VantrelWindow::EndWork() {
  progress_->Cancel();
  ShowBrowser();
  stop_->setEnabled(false);
  SetEnbl(2, false);
  // A close asked for while the work ran happens now that it has returned.
  if (closePending_) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void VantrelWindow::ShowError(const QString& text) {
  // Not modal: the program goes on, and the message stays until it is read.
  auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Vantrel"), text, QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setObjectName(QStringLiteral("VantrelError"));
  box->setModal(false);
  box->show();
}

void VantrelWindow::ChooseBrowser(int kind) {
  if (progress_->Working() || kind < 0 || kind > 3) return;
  cacheItems_[kind]->setChecked(true);
  browser_ = kind;
  folder_ = cachesearch::CacheFolder(kind);
  ShowBrowser();
  Scan();
}

void VantrelWindow::Scan() {
  if (progress_->Working() || browser_ < 0) return;
  refresh_->setEnabled(true);
  SetEnbl(1, true);
  list_->clear();
  BeginWork(static_cast<int>(ProgressMode::Search));
  cachesearch::CacheFilter f = filter_;
  f.folder = folder_;
  f.recurse = true;
  f.reference = cachesearch::Clock::now();
  cachesearch::ScanCache(f, signatures_, progress_->Control(ProgressMode::Search),
                         [this](CacheEntry e) { AddRow(e); });
  EndWork();
  // Newest first.
  columnTags_[TimeColumn] = 2;
  SortByColumn(TimeColumn);
}

void VantrelWindow::AddRow(const CacheEntry& e) {
  auto* item = new QTreeWidgetItem(list_);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(e.time.time_since_epoch()).count();
  item->setText(NameColumn, Q(e.name));
  item->setText(TimeColumn, TimeText(QDateTime::fromMSecsSinceEpoch(ms)));
  item->setText(TypeColumn, Q(e.type));
  cachesearch::SizeUnits units{S(Text("bdy", "kb", "Кб")), S(Text("bdy", "mb", "М")),
                               S(Text("bdy", "gb", "Гб"))};
  item->setText(SizeColumn, Q(cachesearch::FormatFileSize(e.size, units, S(QLocale().decimalPoint()))));
  item->setText(FolderColumn, BrowserName(browser_));
  item->setText(RawSizeColumn, QString::number(e.size));
  item->setData(0, kPathRole, Q(e.path));
  item->setData(0, kTimeRole, QVariant::fromValue<qint64>(ms));
  item->setData(0, kSizeRole, QVariant::fromValue<qint64>(e.size));
  item->setData(0, kTypeRole, Q(e.type));
  SelectionChanged();
}

void VantrelWindow::Stop() { progress_->Cancel(); }

void VantrelWindow::SelectionChanged() {
  const bool many = list_->topLevelItemCount() > 1;
  selectAll_->setEnabled(many);
  selectAllPopup_->setEnabled(many);
  const bool any = !list_->selectedItems().isEmpty();
  SetEnbl(0, any);
  SetEnbl(3, any);
  for (QAction* a : {copy_, copyPopup_, delete_, deletePopup_, deleteWithFile_, deleteWithFilePopup_})
    a->setEnabled(any);
}

void VantrelWindow::SelectAll() {
  list_->selectAll();
  list_->setFocus();
}

void VantrelWindow::SortByColumn(int column) {
  if (column < 0 || column >= static_cast<int>(columnTags_.size())) return;
  int& tag = columnTags_[static_cast<std::size_t>(column)];
  tag = -tag;
  const int key = std::abs(tag);
  if (key == 0) return;
  const bool descending = tag < 0;
  QList<QTreeWidgetItem*> items;
  while (list_->topLevelItemCount() > 0) items.push_back(list_->takeTopLevelItem(0));
  auto compare = [key, descending](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    switch (key) {
      case 2:  // the entry's own time: always newest first
        return a->data(0, kTimeRole).toLongLong() > b->data(0, kTimeRole).toLongLong();
      case 4: {
        const qint64 x = a->data(0, kSizeRole).toLongLong(), y = b->data(0, kSizeRole).toLongLong();
        return descending ? x > y : x < y;
      }
      default: {
        const int c = QString::compare(a->text(key == 1 ? NameColumn : TypeColumn),
                                       b->text(key == 1 ? NameColumn : TypeColumn), Qt::CaseInsensitive);
        return descending ? c > 0 : c < 0;
      }
    }
  };
  std::stable_sort(items.begin(), items.end(), compare);
  list_->addTopLevelItems(items);
  list_->scrollToTop();
}

QString VantrelWindow::QtFilter(const std::string& filter) {
  if (filter.empty() || filter == "*.*|*.*") return QStringLiteral("*");
  const std::size_t bar = filter.find('|');
  if (bar == std::string::npos) return Q(filter);
  return Q(filter.substr(0, bar)) + QStringLiteral(" (") + Q(filter.substr(bar + 1)) + QLatin1Char(')');
}

void VantrelWindow::CopySelection() {
  if (progress_->Working()) return;
  QList<QTreeWidgetItem*> selected;
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    if (list_->topLevelItem(i)->isSelected()) selected.push_back(list_->topLevelItem(i));
  if (selected.isEmpty()) return;
  std::vector<std::string> sources, targets;
  std::int64_t total = 0;
  if (selected.size() == 1) {
    QTreeWidgetItem* item = selected.front();
    const std::string type = S(item->data(0, kTypeRole).toString());
    static QString lastFilter = QStringLiteral("*");  // kept while a type gives none
    if (!type.empty()) lastFilter = QtFilter(cachesearch::VantrelFilter(type));
    const QString chosen = askSaveName(item->text(NameColumn), lastFilter);
    if (chosen.isEmpty()) return;
    sources = {S(item->data(0, kPathRole).toString())};
    targets = {cachesearch::VantrelChosenName(S(chosen), type)};
    total = item->data(0, kSizeRole).toLongLong();
  } else {
    const QString folder = askFolder();
    if (folder.isEmpty()) return;
    std::vector<cachesearch::ListedFile> files;
    for (QTreeWidgetItem* item : selected)
      files.push_back({S(item->data(0, kPathRole).toString()), S(item->data(0, kTypeRole).toString()),
                       item->data(0, kSizeRole).toLongLong()});
    cachesearch::CopyPlan plan = cachesearch::VantrelSeveralFiles(files, S(folder));
    sources = std::move(plan.sources);
    targets = std::move(plan.targets);
    total = plan.total;
  }
  BeginWork(static_cast<int>(ProgressMode::Copy));
  const cachesearch::CopyResult r = progress_->CopyFiles(sources, targets, total);
  EndWork();
  if (r.status == cachesearch::CopyResult::Failed)
    ShowError(
        QStringLiteral("%1\n%2").arg(Q(sources[std::min(r.filesCopied, sources.size() - 1)]), Q(r.error)));
}

void VantrelWindow::DeleteSelectedRows() {
  if (progress_->Working()) return;
  list_->setUpdatesEnabled(false);
  qDeleteAll(list_->selectedItems());
  list_->setUpdatesEnabled(true);
  SelectionChanged();
}

void VantrelWindow::DeleteSelectedFiles() {
  if (progress_->Working() || folder_.empty()) return;
  list_->setUpdatesEnabled(false);
  for (QTreeWidgetItem* item : list_->selectedItems()) {
    const std::string path = S(item->data(0, kPathRole).toString());
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) delete item;  // gone either way
  }
  list_->setUpdatesEnabled(true);
  SelectionChanged();
}

void VantrelWindow::ClearCache(int kind) {
  if (progress_->Working() || kind < 0 || kind > 3) return;
  browser_ = kind;
  const std::string folder = cachesearch::CacheFolder(kind);
  BeginWork(static_cast<int>(ProgressMode::Clear));
  QCoreApplication::processEvents();
  const std::int64_t deleted = cachesearch::ClearCacheFolder(folder, progress_->Control(ProgressMode::Clear));
  EndWork();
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
  event->accept();
}

}  // namespace vantrel
