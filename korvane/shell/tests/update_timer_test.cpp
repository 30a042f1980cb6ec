// The self-update in the running program: Timer4 after the window starts, a page without the
// marker asked for again, the maker's message and the update question as message boxes, the
// archive downloaded and checked off the UI thread.
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "common/files.h"
#include "common/user_store.h"
#include "korvane/shell/main_window.h"
#include "korvane/shell/shell.h"
#include "korvane/shell/tests/engine_test_main.h"
#include "korvane/shell/tests/test_shell_options.h"
#include "korvane/shell/update_timer.h"
#include "korvane/update/update_test_support.h"
#include "tests/support/test_folder.h"

using korvane::shell::testing::Server;
using korvane::shell::testing::ShellOptionsIn;

namespace korvane::shell {
namespace {

// Answers each message box as it opens, in turn, and keeps what it showed.
class BoxAnswerer : public QObject {
 public:
  // Every 50 ms the answerer looks for an active modal QMessageBox. It records the box, then
  // clicks Ok for true or Cancel for false, taking the answers in order. Boxes that come after the
  // answers run out are left open.
  explicit BoxAnswerer(std::vector<bool> answers) : answers_(std::move(answers)) {
    connect(&poll_, &QTimer::timeout, this, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || next_ >= answers_.size()) return;
      shown.push_back({box->windowTitle(), box->text(), box->textFormat()});
      box->button(answers_[next_++] ? QMessageBox::Ok : QMessageBox::Cancel)->click();
    });
    poll_.start(50);
  }
  struct Shown {
    QString caption, text;
    Qt::TextFormat format;
  };
  // Filled from the timer on the test's thread, so the test reads it with no locking.
  std::vector<Shown> shown;

 private:
  std::vector<bool> answers_;
  // Index of the next answer, and also how many boxes have been answered.
  std::size_t next_ = 0;
  QTimer poll_;
};

}  // namespace

class UpdateTimerTest : public QObject {
  Q_OBJECT
 private slots:
  // FINI's [upd] names the test server and the public key. The settings page is first served
  // without the marker, while the archive and its signature from the same key are already in
  // place.
  void PageAskedAgainThenMessageAndRefusedUpdate() {
    TestFolder folder;
    auto& server = *Server();
    update::testing::KeyPair keys;
    QVERIFY(WriteFileAtomic(folder / "FINI.ini",
                            "[upd]\r\nsite=" + server.Url("/") + "\r\nkey=" + keys.PublicHex() + "\r\n"));
    server.WriteFile("krv/settings73.htm", "<html>maintenance</html>");
    QVERIFY(update::testing::MakeZip(folder / "built.zip",
                                     {{"update.exe", "#!/bin/sh\n"}, {"update.ini", "[u]"}}));
    const std::string archive = *ReadWholeFile(folder / "built.zip");
    server.WriteFile("gui/u.zip", archive);
    server.WriteFile("gui/u.zip.sig", keys.SignHex(archive));

    RecordingLauncher launcher;
    ShellOptions o = ShellOptionsIn(folder, &launcher);
    o.selfUpdate = true;
    Shell shell(o);
    // With selfUpdate set, the shell has an update timer.
    QVERIFY(shell.Updates());
    shell.OpenWindow("about:blank");
    QTRY_VERIFY_WITH_TIMEOUT(server.AccessLog().find("/krv/settings73.htm") != std::string::npos, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(shell.Updates()->PageState(), 0, 30000);  // no marker: asked again later

    // The second version of the page has the marker and gives the archive address, version, size,
    // message and caption.
    server.WriteFile("krv/settings73.htm",
                     "<html><!--krvsettings--><div id=uurl>" + server.Url("/gui/u.zip") +
                         "</div><div id=uver>70004</div><div id=usiz>" + std::to_string(archive.size()) +
                         "</div><div id=msg>&lt;b&gt;Hi&lt;/b&gt;___</div><div id=cap>News</div>"
                         "@@@1=150###@@@2=http://news.test/###</html>");
    // true answers the message box and false answers the update question, so the update ends as
    // Refused.
    BoxAnswerer answers({true, false});
    // After Arm the page is asked for again and this time has the marker.
    shell.Updates()->Arm();
    QTRY_COMPARE_WITH_TIMEOUT(answers.shown.size(), std::size_t{2}, 60000);
    QCOMPARE(answers.shown[0].caption, QStringLiteral("News"));
    QCOMPARE(answers.shown[0].text, QStringLiteral("<b>Hi</b>"));
    // The escaped markup is unescaped but shown as plain text, not rendered.
    QCOMPARE(answers.shown[0].format, Qt::PlainText);
    QCOMPARE(answers.shown[1].caption, QStringLiteral("Информация"));
    QCOMPARE(shell.Updates()->PageState(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(shell.Windows().size(), std::size_t{2}, 30000);  // the message's address
    QVERIFY(shell.Updates()->Attempt().Outcome() == update::UpdateOutcome::Refused);
    // The update program from the archive was checked and put in place as update, even though the
    // update was refused.
    QCOMPARE(*ReadWholeFile(folder / "update"), std::string("#!/bin/sh\n"));
    // The stored code is the number in the page's first @@@ field.
    QCOMPARE(ReadRegistryValue(shell.Store(), "MsgCode"), std::string("150"));
    // Nothing was started through the launcher, which matches the refusal.
    QVERIFY(launcher.started.empty());
  }
};

}  // namespace korvane::shell

int main(int argc, char** argv) {
  return korvane::shell::testing::RunEngineTests<korvane::shell::UpdateTimerTest>(argc, argv);
}

#include "update_timer_test.moc"
