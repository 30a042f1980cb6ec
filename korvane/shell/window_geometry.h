#pragma once
// A main window's size in FINI.ini: restored within its limits and centred at the first show,
// written once the window has held still after a move or resize, and at close.
#include <QObject>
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

  QMainWindow& window_;
  QWidget& pane_;
  IniFile& settings_;
  bool keeping_ = false;
  QTimer saveTimer_;
};

}  // namespace korvane::shell
