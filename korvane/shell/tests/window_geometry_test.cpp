// The main window's size under a window manager that draws frames (Xvfb and openbox, started
// here): the outer size survives any number of starts, and a maximised window keeps only that
// state. Offscreen there is no frame, so the outer and inner sizes cannot differ there.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QWindow>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/ini_file.h"
#include "korvane/shell/window_geometry.h"
#include "tests/support/test_folder.h"

namespace korvane::shell {
namespace {

QString& SkipReason() {
  static QString reason;
  return reason;
}

// A window that restores its size at its first show, as the main window does, and writes a
// pending size at close.
class Window : public QMainWindow {
 public:
  explicit Window(IniFile& ini) {
    auto* pane = new QWidget(this);
    setCentralWidget(pane);
    geometry_ = new WindowGeometry(*this, *pane, ini);
  }
  void ShowAndWaitForFrame() {
    show();
    QVERIFY(QTest::qWaitForWindowExposed(this, 10000));
    QTRY_VERIFY_WITH_TIMEOUT(!windowHandle()->frameMargins().isNull(), 10000);
  }
  // What the user sees: the window with the window manager's frame.
  QSize Outer() const { return size().grownBy(windowHandle()->frameMargins()); }
  void Close() {
    geometry_->SaveIfPending();
    close();
  }

 protected:
  void showEvent(QShowEvent* e) override {
    QMainWindow::showEvent(e);
    if (shown_) return;
    shown_ = true;
    geometry_->RestoreAtFirstShow();
  }

 private:
  WindowGeometry* geometry_;
  bool shown_ = false;
};

}  // namespace

class WindowGeometryTest : public QObject {
  Q_OBJECT

 private slots:
  // The window manager may take a while to come up on a busy machine: a first window waits
  // for its frame.
  void initTestCase() {
    if (!SkipReason().isEmpty()) return;
    QWidget probe;
    probe.resize(200, 200);
    probe.show();
    QVERIFY(QTest::qWaitForWindowExposed(&probe, 30000));
    QTRY_VERIFY_WITH_TIMEOUT(!probe.windowHandle()->frameMargins().isNull(), 30000);
  }

  void init() {
    if (!SkipReason().isEmpty()) QSKIP(qPrintable(SkipReason()));
  }

  void outerSizeSurvivesFiveStarts() {
    TestFolder folder;
    const std::string fini = folder / "FINI.ini";
    IniFile(fini).WriteInteger("Form", "Width", 700);
    IniFile(fini).WriteInteger("Form", "Height", 500);
    for (int start = 1; start <= 5; ++start) {
      IniFile ini(fini);
      Window w(ini);
      w.ShowAndWaitForFrame();
      QTRY_COMPARE_WITH_TIMEOUT(w.Outer(), QSize(700, 500), 10000);
      QTest::qWait(500);  // the written size is the one the window settled on
      w.Close();
      QCOMPARE(IniFile(fini).ReadInteger("Form", "Width", 0), 700);
      QCOMPARE(IniFile(fini).ReadInteger("Form", "Height", 0), 500);
      QCOMPARE(IniFile(fini).ReadString("Form", "Max", "x"), std::string("0"));
    }
  }

  void maximisedKeepsOnlyItsState() {
    TestFolder folder;
    const std::string fini = folder / "FINI.ini";
    IniFile(fini).WriteInteger("Form", "Width", 640);
    IniFile(fini).WriteInteger("Form", "Height", 480);
    {
      IniFile ini(fini);
      Window w(ini);
      w.ShowAndWaitForFrame();
      QTRY_COMPARE_WITH_TIMEOUT(w.Outer(), QSize(640, 480), 10000);
      w.showMaximized();
      QTRY_VERIFY_WITH_TIMEOUT(w.isMaximized() && w.Outer().width() > 640, 10000);
      QTRY_COMPARE_WITH_TIMEOUT(IniFile(fini).ReadString("Form", "Max", "x"), std::string("1"), 5000);
      w.Close();
      QCOMPARE(IniFile(fini).ReadInteger("Form", "Width", 0), 640);
      QCOMPARE(IniFile(fini).ReadInteger("Form", "Height", 0), 480);
    }
    // The next start opens maximised and still writes no size.
    {
      IniFile ini(fini);
      Window w(ini);
      w.show();
      QTRY_VERIFY_WITH_TIMEOUT(w.isMaximized() && w.Outer().width() > 640, 10000);
      w.Close();
      QCOMPARE(IniFile(fini).ReadString("Form", "Max", "x"), std::string("1"));
      QCOMPARE(IniFile(fini).ReadInteger("Form", "Width", 0), 640);
      QCOMPARE(IniFile(fini).ReadInteger("Form", "Height", 0), 480);
    }
    // Leaving maximised writes the state and a normal size again (the one the window manager
    // gives back, nowhere near the screen's).
    IniFile ini(fini);
    Window w(ini);
    w.show();
    QTRY_VERIFY_WITH_TIMEOUT(w.isMaximized() && w.Outer().width() > 640, 10000);
    w.showNormal();
    QTRY_COMPARE_WITH_TIMEOUT(IniFile(fini).ReadString("Form", "Max", "x"), std::string("0"), 5000);
    w.Close();
    QVERIFY(IniFile(fini).ReadInteger("Form", "Width", 0) < 700);
    QVERIFY(IniFile(fini).ReadInteger("Form", "Height", 0) < 540);
  }
};

}  // namespace korvane::shell

namespace {

pid_t Spawn(const std::vector<std::string>& argv, int keepFd = -1) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  if (keepFd < 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
  }
  execv(args[0], args.data());
  _exit(127);
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// Starts Xvfb on a free display; its number, or empty.
std::string StartXvfb(pid_t& pid) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp"},
              fds[1]);
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c;
  while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  return number;
}

// Still running; a child that ended stays unreaped for Stop.
bool Running(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// openbox takes the screen over a moment after it starts, and a window mapped meanwhile can
// stay unexposed for good: the tests start once openbox has put its _NET_SUPPORTING_WM_CHECK
// window on the root. If it never does, the first test's probe window fails.
void WaitForWindowManager(pid_t windowManager, std::chrono::seconds limit) {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> closer(connection, xcb_disconnect);
  if (xcb_connection_has_error(connection)) return;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  static constexpr char kName[] = "_NET_SUPPORTING_WM_CHECK";
  const std::unique_ptr<xcb_intern_atom_reply_t, void (*)(void*)> atom(
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(kName), kName), nullptr),
      std::free);
  if (!atom) return;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline && Running(windowManager)) {
    const std::unique_ptr<xcb_get_property_reply_t, void (*)(void*)> property(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr),
        std::free);
    if (property && xcb_get_property_value_length(property.get()) > 0) return;
    usleep(50 * 1000);
  }
}

}  // namespace

int main(int argc, char** argv) {
  pid_t xvfb = -1, openbox = -1;
  if (access("/usr/bin/Xvfb", X_OK) != 0) {
    korvane::shell::SkipReason() = QStringLiteral("Xvfb is not installed (package xvfb)");
  } else if (access("/usr/bin/openbox", X_OK) != 0) {
    korvane::shell::SkipReason() = QStringLiteral("openbox is not installed (package openbox)");
  } else {
    const std::string display = StartXvfb(xvfb);
    if (display.empty()) {
      korvane::shell::SkipReason() = QStringLiteral("Xvfb did not start");
    } else {
      setenv("DISPLAY", (":" + display).c_str(), 1);
      openbox = Spawn({"/usr/bin/openbox", "--sm-disable"});
      WaitForWindowManager(openbox, std::chrono::seconds(30));
    }
  }
  int result = 0;
  {
    // The application needs a display even to skip; offscreen stands in when there is none.
    qputenv("QT_QPA_PLATFORM", korvane::shell::SkipReason().isEmpty() ? "xcb" : "offscreen");
    QApplication app(argc, argv);
    korvane::shell::WindowGeometryTest tests;
    result = QTest::qExec(&tests, argc, argv);
  }
  Stop(openbox);
  Stop(xvfb);
  return result;
}

#include "window_geometry_test.moc"
