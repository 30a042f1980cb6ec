/*
 * A fixed-size tool dialog holds three overlapping panels, one each for search, copy and clear,
 * and EnterMode shows one and sets its atomic flag. Control hands that flag's address and an event
 * pump to the walk or copy loops. Cancel, Esc or closing clears the flags, so the loops stop at
 * their next check. While searching or clearing, a 50 ms timer circles a picture and grows dots;
 * copying reports through ShowProgress instead.
 */
#include "cachesearch/gui/cache_progress_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cmath>

#include "common/fit_text.h"

namespace cachesearch {
namespace {

// The panel is 281 wide, so the 75-wide button at x = 287 ends at 362, inside the 370-wide client.
constexpr int kClientWidth = 370;
constexpr int kClientHeight = 57;
constexpr int kPanelWidth = 281;
constexpr int kLabelCWidth = 265;
// The dots label grows to a space plus 16 dots, then restarts.
constexpr int kMaxDots = 16;

// Our own drawings: a disc in the browser's colour with its initial.
QPixmap BrowserPicture(int kind) {
  static const struct {
    QColor colour;
    const char* letter;
  } kinds[] = {{QColor(40, 110, 200), "K"},
               {QColor(200, 30, 40), "O"},
               {QColor(230, 120, 20), "F"},
               {QColor(60, 160, 70), "C"}};
  // A kind outside 0..3 draws the first entry.
  const auto& k = kinds[kind >= 0 && kind < 4 ? kind : 0];
  QPixmap p(48, 48);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setBrush(k.colour);
  g.setPen(Qt::NoPen);
  g.drawEllipse(4, 4, 40, 40);
  g.setPen(Qt::white);
  QFont f = g.font();
  f.setBold(true);
  f.setPixelSize(22);
  g.setFont(f);
  g.drawText(QRect(0, 0, 48, 48), Qt::AlignCenter, QString::fromLatin1(k.letter));
  return p;
}

// The circling picture: a magnifying glass on a transparent ground.
QPixmap CirclingPicture() {
  QPixmap p(32, 32);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(QColor(60, 60, 60), 3));
  g.setBrush(QColor(200, 230, 255, 160));
  g.drawEllipse(4, 4, 16, 16);
  g.drawLine(18, 18, 28, 28);
  return p;
}

QLabel* Picture(QWidget* parent, QRect place) {
  auto* l = new QLabel(parent);
  l->setGeometry(place);
  // Scaled contents make each pixmap fill its place.
  l->setScaledContents(true);
  return l;
}

}  // namespace

CacheProgressWindow::CacheProgressWindow(const ProgressTexts& texts, QString copyCaptionPrefix,
                                         CopyNaming naming, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint),
      texts_(texts),
      copyCaptionPrefix_(std::move(copyCaptionPrefix)),
      naming_(naming),
      mainWindow_(mainWindow) {
  setObjectName(QStringLiteral("TSchCpyFm"));
  setFixedSize(kClientWidth, kClientHeight);
  // All panels share the same rectangle at the origin and start hidden; EnterMode shows exactly
  // one.
  auto panel = [this](const char* name) {
    auto* w = new QWidget(this);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(0, 0, kPanelWidth, kClientHeight);
    w->hide();
    return w;
  };
  panelS_ = panel("PanelS");
  panelC_ = panel("PanelC");
  panelR_ = panel("PanelR");

  image2_ = Picture(panelS_, {20, 4, 48, 48});
  // The circling picture starts at circleHome_ (29, 14), around which Animate moves it.
  image1_ = Picture(panelS_, {circleHome_, QSize(32, 32)});
  image1_->setPixmap(CirclingPicture());
  labelS_ = new QLabel(panelS_);
  labelS_->move(84, 20);
  label1_ = new QLabel(panelS_);

  labelC_ = new QLabel(panelC_);
  labelC_->setGeometry(8, 8, kLabelCWidth, 18);
  pbc_ = new QProgressBar(panelC_);
  pbc_->setGeometry(8, 30, kLabelCWidth, 18);
  pbc_->setRange(0, 100);
  pbc_->setTextVisible(false);

  image3_ = Picture(panelR_, {20, 4, 48, 48});
  image4_ = Picture(panelR_, {circleHome_, QSize(32, 32)});
  image4_->setPixmap(CirclingPicture());
  labelR_ = new QLabel(panelR_);
  labelR_->move(84, 20);
  label2_ = new QLabel(panelR_);
  for (QLabel* l : {labelS_, label1_, labelR_, label2_, labelC_}) l->setObjectName(QString());
  labelC_->setObjectName(QStringLiteral("LabelC"));
  label1_->setObjectName(QStringLiteral("Label1"));
  label2_->setObjectName(QStringLiteral("Label2"));

  button1_ = new QPushButton(texts_.cancel, this);
  button1_->setObjectName(QStringLiteral("Button1"));
  button1_->setGeometry(kPanelWidth + 6, 16, 75, 25);
  // The button does not become the dialog's default button.
  button1_->setAutoDefault(false);
  connect(button1_, &QPushButton::clicked, this, &CacheProgressWindow::Cancel);

  rttTmr_ = new QTimer(this);
  // 0.4 radians per 50 ms tick is about 16 ticks, roughly 0.8 s, for a full circle.
  rttTmr_->setInterval(50);
  connect(rttTmr_, &QTimer::timeout, this, &CacheProgressWindow::Animate);
}

CacheProgressWindow::~CacheProgressWindow() { ClearFlags(); }

void CacheProgressWindow::EnterMode(ProgressMode mode, int browserKind) {
  pbc_->setValue(0);
  searching_ = mode == ProgressMode::Search;
  copying_ = mode == ProgressMode::Copy;
  clearing_ = mode == ProgressMode::Clear;
  panelS_->setVisible(mode == ProgressMode::Search);
  panelC_->setVisible(mode == ProgressMode::Copy);
  panelR_->setVisible(mode == ProgressMode::Clear);
  // Qt's setWindowFlag hides the window, so it is applied only when the flag is missing; the
  // isHidden branch below shows it again.
  if (!(windowFlags() & Qt::WindowStaysOnTopHint)) setWindowFlag(Qt::WindowStaysOnTopHint, true);

  auto startDots = [this](QLabel* text, QLabel* dots, const QString& caption, QLabel* picture,
                          QLabel* circling, int kind) {
    setWindowTitle(caption);
    text->setText(caption.toLower());
    text->adjustSize();
    dots->move(text->geometry().right() + 1, text->y());
    dots->setText(QStringLiteral(" "));
    // The label is 18 dots wide, which covers the longest text of a space and 16 dots without
    // resizing.
    dots->resize(dots->fontMetrics().horizontalAdvance(QString(kMaxDots + 2, QLatin1Char('.'))),
                 text->height());
    picture->setPixmap(BrowserPicture(kind));
    circling->move(circleHome_);
    angle_ = 0;
    radius_ = 9;
    rttTmr_->start();
  };
  switch (mode) {
    case ProgressMode::Search:
      startDots(labelS_, label1_, texts_.search, image2_, image1_, browserKind);
      break;
    case ProgressMode::Copy:
      // The copy panel has no animation, so the timer stops.
      rttTmr_->stop();
      setWindowTitle(texts_.copy);
      labelC_->setText(texts_.copy.toLower());
      break;
    case ProgressMode::Clear:
      image2_->setPixmap(BrowserPicture(browserKind));
      startDots(labelR_, label2_, texts_.clear, image3_, image4_, browserKind);
      break;
  }
  // The window is centred only when it is shown again: a main window centred at (500, 400) puts
  // the top-left at (315, 372).
  if (isHidden()) {
    if (mainWindow_) {
      const QRect outer = mainWindow_->frameGeometry();
      move(outer.center() - QPoint(width() / 2, height() / 2));
    }
    show();
  }
}

void CacheProgressWindow::RunDeferred(ProgressMode mode, int browserKind, std::function<void()> work) {
  EnterMode(mode, browserKind);
  // The 1 ms delay lets the event loop show and paint the window before the synchronous work
  // occupies the UI thread.
  QTimer::singleShot(1, this, [this, work = std::move(work)] {
    try {
      if (work) work();
    } catch (...) {
      // The window must close whatever the work did; the work reports its own errors.
    }
    ClearFlags();
    close();
  });
}

void CacheProgressWindow::Cancel() {
  ClearFlags();
  close();
}

// Esc goes through Cancel, so closeEvent clears the flags and emits the signal.
void CacheProgressWindow::reject() { Cancel(); }

bool CacheProgressWindow::Working() const { return searching_ || copying_ || clearing_; }

void CacheProgressWindow::ClearFlags() {
  searching_ = false;
  copying_ = false;
  clearing_ = false;
}

void CacheProgressWindow::closeEvent(QCloseEvent* event) {
  rttTmr_->stop();
  // Closing always stops the work: its loops see the cleared flag at their next check.
  ClearFlags();
  // Captured before hide(), so closing a window that was already hidden emits nothing.
  const bool wasVisible = isVisible();
  hide();
  // Stays-on-top is dropped so that the next EnterMode adds it again.
  if (windowFlags() & Qt::WindowStaysOnTopHint) setWindowFlag(Qt::WindowStaysOnTopHint, false);
  event->accept();
  if (wasVisible) emit closedAfterWork();
}

WalkControl CacheProgressWindow::Control(ProgressMode mode) const {
  WalkControl c;
  // Any mode other than Search and Copy gets clearing_; the pointer is valid only while the window
  // lives.
  c.running = mode == ProgressMode::Search ? &searching_
              : mode == ProgressMode::Copy ? &copying_
                                           : &clearing_;
  // Pumping events lets the timer, Cancel and Esc run between files and blocks.
  c.pump = [] { QCoreApplication::processEvents(); };
  return c;
}

CopyResult CacheProgressWindow::CopyFiles(const std::vector<std::string>& sources,
                                          const std::vector<std::string>& targets, std::int64_t total) {
  return CopyFileList(sources, targets, total, Control(ProgressMode::Copy), naming_,
                      [this](int percent, const std::string& name) { ShowProgress(percent, name); });
}

void CacheProgressWindow::ShowProgress(int percent, const std::string& name) {
  // The engine reports only changes of the percentage or the name.
  pbc_->setValue(percent);
  // With the prefix "Копирование " and 42, the caption is "Копирование 42%".
  setWindowTitle(copyCaptionPrefix_ + QString::number(percent) + QLatin1Char('%'));
  // The name is fitted to LabelC's 265 pixels using the main window's font when there is one, else
  // the dialog's own font.
  const QFontMetrics metrics(mainWindow_ ? mainWindow_->font() : font());
  const std::string fitted = korvane::FitTextToWidth(name, kLabelCWidth, [&metrics](std::string_view s) {
    return metrics.horizontalAdvance(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())));
  });
  labelC_->setText(QString::fromStdString(fitted));
}

void CacheProgressWindow::Animate() {
  // When not searching, the clear panel's widgets animate.
  QLabel* picture = searching_ ? image1_ : image4_;
  QLabel* dots = searching_ ? label1_ : label2_;
  angle_ += 0.4;
  // The first tick is at angle 0.4: (29 + round(8.29), 14 + round(3.5)) = (37, 18).
  picture->move(circleHome_.x() + static_cast<int>(std::lround(radius_ * std::cos(angle_))),
                circleHome_.y() + static_cast<int>(std::lround(radius_ * std::sin(angle_))));
  const QString text = dots->text();
  dots->setText(text.size() <= kMaxDots ? text + QLatin1Char('.') : QStringLiteral(" "));
}

// Outside clear mode the search panel's dots are read, the copy mode included.
QString CacheProgressWindow::DotsText() const { return (clearing_ ? label2_ : label1_)->text(); }

QPoint CacheProgressWindow::CirclePlace() const { return (clearing_ ? image4_ : image1_)->pos(); }

QString CacheProgressWindow::CopyNameText() const { return labelC_->text(); }

int CacheProgressWindow::CopyPercent() const { return pbc_->value(); }

}  // namespace cachesearch
