#pragma once
// The small window both programs show while they search a browser cache, copy files out of it or
// clear it. The work runs on the UI thread; its loops pump messages through this window's walk
// control, so the animation, Cancel and Esc reach them between files and blocks.
#include <QDialog>
#include <QPoint>
#include <QString>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "cachesearch/cache_walk.h"
#include "cachesearch/copy_engine.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace cachesearch {

enum class ProgressMode { Search = 0, Copy = 1, Clear = 2 };

// The mode texts and the cancel caption, read once by the program that owns the window.
struct ProgressTexts {
  QString search = QStringLiteral("Поиск");
  QString copy = QStringLiteral("Копирование");
  QString clear = QStringLiteral("Очистка кэша");
  QString cancel = QStringLiteral("Отмена");
};

class CacheProgressWindow : public QDialog {
  Q_OBJECT

 public:
  // copyCaptionPrefix: what the caption shows before the percentage while copying (Korvane: the
  // copy text and a space; Vantrel: "Копирование "). naming: which file name LabelC shows.
  CacheProgressWindow(const ProgressTexts& texts, QString copyCaptionPrefix, CopyNaming naming,
                      QWidget* mainWindow);
  ~CacheProgressWindow() override;

  // Switches into the mode, with the picture of the browser (0..3), and shows the window on top,
  // centred on the main window. Exactly one mode flag is set afterwards.
  void EnterMode(ProgressMode mode, int browserKind);
  // Korvane: EnterMode, then work runs 1 ms later (after the window has been shown); afterwards
  // the flags are cleared and the window closes, whatever work did.
  void RunDeferred(ProgressMode mode, int browserKind, std::function<void()> work);
  // Clears the flags and closes: Cancel, Esc, Stop.
  void Cancel();

  // True while a mode flag is set: other cache commands stay inert meanwhile.
  bool Working() const;
  bool Copying() const { return copying_.load(); }

  // The control a walk or copy of the current mode runs under: its flag, and the message pump.
  WalkControl Control(ProgressMode mode) const;
  // Copies under the copy flag, showing progress in the bar, the caption and LabelC.
  CopyResult CopyFiles(const std::vector<std::string>& sources, const std::vector<std::string>& targets,
                       std::int64_t total);

  // One animation step (RttTmr's tick), public so that tests need no clock.
  void Animate();
  QString DotsText() const;    // the growing dots of the current panel
  QPoint CirclePlace() const;  // the circling picture's place
  QPoint CircleCentre() const { return circleHome_; }
  QString CopyNameText() const;  // LabelC
  int CopyPercent() const;

 signals:
  // Emitted when the window closes after work (also after Cancel); Vantrel updates its bar.
  void closedAfterWork();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;  // Esc

 private:
  void ShowProgress(int percent, const std::string& name);
  void ClearFlags();

  ProgressTexts texts_;
  QString copyCaptionPrefix_;
  CopyNaming naming_;
  QWidget* mainWindow_;
  std::atomic<bool> searching_{false}, copying_{false}, clearing_{false};
  QWidget *panelS_, *panelC_, *panelR_;
  QLabel *labelS_, *label1_, *image2_, *image1_;
  QLabel* labelC_;
  QProgressBar* pbc_;
  QLabel *labelR_, *label2_, *image3_, *image4_;
  QPushButton* button1_;
  QTimer* rttTmr_;
  QPoint circleHome_{29, 14};
  double angle_ = 0;
  int radius_ = 9;
};

}  // namespace cachesearch
