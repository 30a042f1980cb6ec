#pragma once
// A main window's size in FINI.ini: the outer size (frame included) restored within its limits
// and centred at the first show, written once the window has held still after a move or
// resize, and at close. A maximised window keeps only that state ("Form"/"Max"), so it
// reopens maximised over the size it had before.
#include <QObject>
#include <QSize>
#include <QTimer>

class QMainWindow;
class QWidget;

namespace korvane {
class IniFile;
}

namespace korvane::shell {

class WindowGeometry : public QObject {
  Q_OBJECT
 public:
  // pane: the links pane, whose height is kept with the window's size.
  WindowGeometry(QMainWindow& window, QWidget& pane, IniFile& settings);

  // At the window's first show; from then on moves and resizes are kept.
  void RestoreAtFirstShow();
  // A size still waiting for its moment is written now.
  void SaveIfPending();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Save();
  // Once the window manager has put its frame around the window, the inner size is set so that
  // the outer size is the one restored.
  void FitToFrame();

  QMainWindow& window_;
  QWidget& pane_;
  IniFile& settings_;
  bool keeping_ = false;
  QSize outer_;           // the restored outer size
  bool fitting_ = false;  // waiting for the frame
  int fitChecks_ = 0;
  QTimer fitTimer_;  // the frame's size may come with no event of the window's own
  QTimer saveTimer_;
};

}  // namespace korvane::shell
