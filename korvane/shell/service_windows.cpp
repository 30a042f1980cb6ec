/*
 * Builds the service chooser, the settings window and the Go menu's service submenus over
 * FINI.ini. The chooser draws its own badges, gives each radio button its service's tag as id,
 * rereads the checked tag and every caption each time it is shown, and on OK stores the choice
 * through rules::ChooseService. The settings window is filled, run modally, and on OK hands the
 * three field texts to rules::ApplySettings; its chooser button runs a cancellable chooser and
 * reloads the fields from what that stored. FillServiceMenus rebuilds the submenus from service
 * list entries and ties each live one to the navigate callback.
 */
#include "korvane/shell/service_windows.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/ini_file.h"
#include "korvane/rules/address_aliases.h"
#include "korvane/shell/window_commands.h"
#include "qtglue/text_conversion.h"

namespace korvane::shell {
namespace {

using qtglue::Q;
// fallback is passed to ReadString as the default, and the result goes through Q into a QString.
QString Text(const IniFile& ini, const char* section, const char* key, const char* fallback) {
  return Q(ini.ReadString(section, key, fallback));
}

// Our own small pictures: a rounded square in the service's colour with its initial.
QPixmap Badge(const QColor& colour, const QString& letter, int side) {
  // The transparent fill keeps the corners outside the rounded square see-through.
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(colour);
  p.setPen(Qt::NoPen);
  // The corner radius is a fifth of the side: a 24 px badge gets 4.8 px corners.
  p.drawRoundedRect(QRectF(0, 0, side, side), side / 5.0, side / 5.0);
  QFont font = p.font();
  font.setBold(true);
  // Integer arithmetic: a 24 px badge gets a 16 px letter, a 16 px icon 32 / 3 = 10 px.
  font.setPixelSize(side * 2 / 3);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 0, side, side), Qt::AlignCenter, letter);
  return pixmap;
}

struct ServiceLook {
  QColor colour;
  const char* letter;
};
// Indexed by tag, in the order of rules::ChooserServices, with one look for each of its
// kChooserServices entries.
const ServiceLook kLooks[rules::kChooserServices] = {
    {QColor(0xCC, 0x18, 0x1E), "Y"}, {QColor(0x3B, 0x59, 0x98), "f"}, {QColor(0x16, 0x5F, 0xAD), "@"},
    {QColor(0xE6, 0x1E, 0x00), "Я"}, {QColor(0x4A, 0x76, 0xA8), "B"}, {QColor(0x1D, 0xA1, 0xF2), "t"},
    {QColor(0x70, 0x70, 0x70), "*"}};

}  // namespace

ServiceChooser::ServiceChooser(IniFile& ini, bool allowCancel, QWidget* parent)
    : QDialog(parent), ini_(ini), allowCancel_(allowCancel) {
  setObjectName(QStringLiteral("vkmlFm"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // Without cancel the close button is removed as well, and reject below refuses too.
  if (!allowCancel_) setWindowFlag(Qt::WindowCloseButtonHint, false);
  setModal(true);
  picture_ = new QLabel(this);
  picture_->setObjectName(QStringLiteral("Image1"));
  {
    // Seven 24 px badges, each in a 28 px cell starting at i * 28, leave a 4 px gap after each
    // one.
    QPixmap strip(7 * 28, 28);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    for (int i = 0; i < rules::kChooserServices; ++i)
      p.drawPixmap(i * 28, 0, Badge(kLooks[i].colour, QString::fromUtf8(kLooks[i].letter), 24));
    p.end();
    picture_->setPixmap(strip);
  }
  group_ = new QGroupBox(this);
  group_->setObjectName(QStringLiteral("GroupBox1"));
  buttons_ = new QButtonGroup(this);
  auto* grid = new QVBoxLayout(group_);
  // The tag is the button's id in the group, so checkedId gives back the index into
  // ChooserServices.
  for (int tag = 0; tag < rules::kChooserServices; ++tag) {
    const rules::ChooserService& s = rules::ChooserServices()[static_cast<std::size_t>(tag)];
    auto* b = new QRadioButton(group_);
    b->setObjectName(QString::fromLatin1(s.button));
    b->setIcon(QIcon(Badge(kLooks[tag].colour, QString::fromUtf8(kLooks[tag].letter), 16)));
    buttons_->addButton(b, tag);
    grid->addWidget(b);
  }
  // Checking the first button keeps the group from starting with none checked; showEvent replaces
  // it with the stored tag.
  buttons_->button(0)->setChecked(true);
  help_ = new QLabel(this);
  help_->setObjectName(QStringLiteral("Label1"));
  help_->setTextFormat(Qt::PlainText);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("OkButton"));
  ok_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Отмена"), this);
  cancel_->setObjectName(QStringLiteral("CancelButton"));
  cancel_->setVisible(allowCancel_);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok_);
  row->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(picture_);
  layout->addWidget(group_);
  layout->addWidget(help_);
  layout->addLayout(row);
}

void ServiceChooser::showEvent(QShowEvent* e) {
  // The stored tag is read again at each showing, so a choice stored elsewhere shows next time.
  buttons_->button(rules::CheckedServiceTag(ini_))->setChecked(true);
  setWindowTitle(Text(ini_, "vkmlFm", "cap", "Мой сайт"));
  group_->setTitle(Text(ini_, "vkmlFm", "grp", "Главная, поиск видео и аудио"));
  for (int tag = 0; tag < rules::kChooserServices; ++tag) {
    const rules::ChooserService& s = rules::ChooserServices()[static_cast<std::size_t>(tag)];
    // Entries with a textKey take their caption from the ini with the built-in caption as
    // fallback; others show the built-in caption as UTF-8.
    buttons_->button(tag)->setText(s.textKey ? Text(ini_, "vkmlFm", s.textKey, s.caption)
                                             : QString::fromUtf8(s.caption));
  }
  help_->setText(Text(ini_, "vkmlFm", "hlp", "Настройка -> Страницы и поиск..."));
  QDialog::showEvent(e);
}

int ServiceChooser::CheckedTag() const { return buttons_->checkedId(); }

void ServiceChooser::accept() {
  // The stored pages are kept for Pages(), which is only meaningful after OK.
  pages_ = rules::ChooseService(ini_, CheckedTag());
  QDialog::accept();
}

void ServiceChooser::reject() {
  // Escape and the window manager's close do not leave the first-run choice unmade.
  if (allowCancel_) QDialog::reject();
}

SettingsWindow::SettingsWindow(IniFile& ini, QWidget* parent) : QDialog(parent), ini_(ini) {
  setObjectName(QStringLiteral("SttForm"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  group_ = new QGroupBox(this);
  homeLabel_ = new QLabel(group_);
  videoLabel_ = new QLabel(group_);
  audioLabel_ = new QLabel(group_);
  home_ = new QLineEdit(group_);
  home_->setObjectName(QStringLiteral("HomeEdit"));
  video_ = new QComboBox(group_);
  video_->setObjectName(QStringLiteral("VideoBox"));
  video_->setEditable(true);
  audio_ = new QComboBox(group_);
  audio_->setObjectName(QStringLiteral("AudioBox"));
  audio_->setEditable(true);
  // NoInsert keeps typed text as edit text without adding it to the list; Apply reads currentText
  // either way.
  for (QComboBox* box : {video_, audio_}) {
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(360);
  }
  auto* grid = new QGridLayout(group_);
  grid->addWidget(homeLabel_, 0, 0);
  grid->addWidget(home_, 0, 1);
  grid->addWidget(videoLabel_, 1, 0);
  grid->addWidget(video_, 1, 1);
  grid->addWidget(audioLabel_, 2, 0);
  grid->addWidget(audio_, 2, 1);
  ok_ = new QPushButton(QStringLiteral("ОК"), this);
  ok_->setObjectName(QStringLiteral("OkButton"));
  ok_->setDefault(true);
  cancel_ = new QPushButton(this);
  cancel_->setObjectName(QStringLiteral("CancelButton"));
  chooser_ = new QPushButton(this);
  chooser_->setObjectName(QStringLiteral("ChooserButton"));
  chooser_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(chooser_, &QPushButton::clicked, this, &SettingsWindow::OpenChooser);
  // The chooser button's menu names two services and does nothing.
  connect(chooser_, &QPushButton::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.addAction(Text(ini_, "SttForm", "dftvk", "ВКонтакте"));
    menu.addAction(Text(ini_, "SttForm", "dftml", "Мой Мир@Mail.Ru"));
    menu.exec(chooser_->mapToGlobal(at));
  });
  auto* row = new QHBoxLayout;
  row->addWidget(chooser_);
  row->addStretch();
  row->addWidget(ok_);
  row->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group_);
  layout->addLayout(row);
  // ApplyTexts runs here and again in Fill, so captions follow ini changes between openings.
  ApplyTexts();
}

void SettingsWindow::ApplyTexts() {
  setWindowTitle(Text(ini_, "SttForm", "fmcptn", "Настройка"));
  homeLabel_->setText(Text(ini_, "SttForm", "hpg", "Домашняя страница:"));
  videoLabel_->setText(Text(ini_, "SttForm", "vpg", "Страница Поиск видео:"));
  audioLabel_->setText(Text(ini_, "SttForm", "apg", "Страница Поиск аудио:"));
  cancel_->setText(Text(ini_, "SttForm", "csl", "Отмена"));
  chooser_->setText(Text(ini_, "SttForm", "dft", "Мой сайт >>"));
}

void SettingsWindow::LoadChoices(const std::vector<std::string>& addresses, const std::string& homePage) {
  video_->clear();
  for (const auto& a : addresses) video_->addItem(Q(a));
  audio_->clear();
  for (const auto& a : addresses) audio_->addItem(Q(a));
  // An empty list leaves no selection (-1) rather than pointing at a missing row.
  video_->setCurrentIndex(video_->count() > 0 ? 0 : -1);
  audio_->setCurrentIndex(audio_->count() > 0 ? 0 : -1);
  home_->setText(Q(homePage));
}

void SettingsWindow::Fill(const rules::SearchPages& current) {
  ApplyTexts();
  // The stored pages are shown in display form; setEditText changes the shown text of the editable
  // box without selecting a list row.
  home_->setText(Q(rules::ToDisplayAddress(current.home)));
  video_->setEditText(Q(rules::ToDisplayAddress(current.video)));
  audio_->setEditText(Q(rules::ToDisplayAddress(current.audio)));
}

rules::SearchPages SettingsWindow::Apply(const rules::SearchPages& current) {
  // The raw field texts go over unchanged; what is kept is left to ApplySettings.
  return rules::ApplySettings(ini_, current, home_->text().toStdString(), video_->currentText().toStdString(),
                       audio_->currentText().toStdString());
}

std::optional<rules::SearchPages> SettingsWindow::Run(const rules::SearchPages& current) {
  Fill(current);
  // Apply runs only after OK; any other close returns nothing.
  if (exec() != QDialog::Accepted) return std::nullopt;
  return Apply(current);
}

void SettingsWindow::OpenChooser() {
  ServiceChooser chooser(ini_, true, this);
  // A cancelled chooser leaves the fields as the user left them.
  if (chooser.exec() != QDialog::Accepted) return;
  // The fields show what is stored now (display form).
  const rules::SearchPages stored = rules::StoredSearchPages(ini_);
  home_->setText(Q(stored.home));
  video_->setEditText(Q(stored.video));
  audio_->setEditText(Q(stored.audio));
}

void FillServiceMenus(WindowCommands& commands, const std::vector<rules::ServiceEntry>& entries, QObject* context,
                      const std::function<void(const std::string&)>& navigate) {
  // Index i is the submenu for entry group i; clearing them all first lets a refill replace rather
  // than duplicate entries.
  const char* submenus[rules::kServiceMenuGroups] = {"N26", "N34", "N44", "N55", "N56"};
  for (const char* name : submenus) commands.Menu(name)->clear();
  for (const auto& entry : entries) {
    // An entry naming a group past the last submenu is skipped.
    if (entry.group >= rules::kServiceMenuGroups) continue;
    QMenu* menu = commands.Menu(submenus[entry.group]);
    if (entry.Separator()) {
      menu->addSeparator();
      continue;
    }
    QAction* a = menu->addAction(QString::fromStdString(entry.caption));
    // Inert entries are shown as captions whose click does nothing.
    if (entry.Inert()) continue;
    // The address is converted once while filling, and the lambda keeps its own copy; with context
    // as receiver the connection goes when context is destroyed.
    const std::string address = rules::ToNavigationAddress(entry.address);
    QObject::connect(a, &QAction::triggered, context, [navigate, address] { navigate(address); });
  }
}

}  // namespace korvane::shell
