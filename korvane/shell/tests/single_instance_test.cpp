// The start of the program with the real socket and the real lock: the owner of the profile, a
// second start that hands its address over, another user on either end, a socket that still
// answers, an owner that does not answer.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cstring>
#include <thread>

#include "common/files.h"
#include "common/open_in_new_window.h"
#include "korvane/shell/single_instance.h"
#include "tests/support/test_folder.h"

namespace korvane::shell {
namespace {

using Offer = SingleInstance::Offer;

// Runs a second start on a thread of its own while this thread serves the owner's socket.
template <class F>
auto WhileServing(F f) {
  decltype(f()) result{};
  std::atomic<bool> done{false};
  std::thread second([&] {
    result = f();
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  second.join();
  return result;
}

// A socket file whose process ended without removing it.
void LeaveDeadSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  QCOMPARE(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
}

}  // namespace

class SingleInstanceTest : public QObject {
  Q_OBJECT
 private slots:
  void onlyThisUserIsTalkedToOnEitherEnd() {
    TestFolder dir;
    const QString path = QString::fromStdString(dir / "k.socket");
    std::vector<std::string> opened;
    SingleInstance owner(path);
    QVERIFY(owner.Listen([&opened](const std::string& a) { opened.push_back(a); }));
    QCOMPARE(
        WhileServing([&] { return SingleInstance(path).OfferAddress("http://a.test/?token=1 x", 10000); }),
        Offer::Taken);
    QCOMPARE(opened, std::vector<std::string>{"http://a.test/?token=1 x"});

    // A start finds someone else's process on the socket: it sends nothing.
    QCOMPARE(WhileServing(
                 [&] { return SingleInstance(path, geteuid() + 1).OfferAddress("http://b.test/", 10000); }),
             Offer::NoServer);
    // Someone else's process connects to the owner: it is dropped unread.
    const QString strictPath = QString::fromStdString(dir / "strict.socket");
    SingleInstance strict(strictPath, geteuid() + 1);
    QVERIFY(strict.Listen([&opened](const std::string& a) { opened.push_back(a); }));
    QCOMPARE(WhileServing([&] { return SingleInstance(strictPath).OfferAddress("http://c.test/", 10000); }),
             Offer::Unanswered);
    QCOMPARE(opened.size(), std::size_t(1));
  }

  void aStartWithNoAddressHasTheOwnerOpenItsHomePage() {
    TestFolder dir;
    const QString path = QString::fromStdString(dir / "k.socket");
    std::vector<std::string> opened;
    SingleInstance owner(path);
    QVERIFY(owner.Listen([&opened](const std::string& a) { opened.push_back(a); }));
    QCOMPARE(WhileServing([&] { return SingleInstance(path).OfferAddress("", 10000); }), Offer::Taken);
    QCOMPARE(opened, std::vector<std::string>{""});
  }

  void aSocketThatAnswersIsNeverTakenOver() {
    TestFolder dir;
    const QString path = QString::fromStdString(dir / "k.socket");
    std::vector<std::string> first, second;
    SingleInstance running(path);
    QVERIFY(running.Listen([&first](const std::string& a) { first.push_back(a); }));
    SingleInstance late(path);
    QVERIFY(!late.Listen([&second](const std::string& a) { second.push_back(a); }));
    QCOMPARE(WhileServing([&] { return SingleInstance(path).OfferAddress("http://a.test/", 10000); }),
             Offer::Taken);
    QCOMPARE(first, std::vector<std::string>{"http://a.test/"});
    QVERIFY(second.empty());

    // One left by a process that ended is replaced.
    const std::string deadPath = dir / "dead.socket";
    LeaveDeadSocket(deadPath);
    SingleInstance next(QString::fromStdString(deadPath));
    QVERIFY(next.Listen([&second](const std::string& a) { second.push_back(a); }));
    QCOMPARE(WhileServing(
                 [&] { return SingleInstance(QString::fromStdString(deadPath)).OfferAddress("b", 10000); }),
             Offer::Taken);
    QCOMPARE(second, std::vector<std::string>{"b"});
  }

  void secondStartHandsDataDatOverWhileTheOwnerIsStillBeingBuilt() {
    TestFolder data, state, run;
    const InstancePlaces places{rules::ProfileLockPath(data.Path()),
                                SingleInstance::SocketPath(run.Path(), data.Path()), state.Path()};
    WriteFileAtomic(state / "data.dat", "http://first.test/\r\n");
    InstanceStart owner = StartInstance(places, 10000);
    QCOMPARE(owner.outcome, InstanceStart::OwnsProfile);
    QCOMPARE(owner.firstAddress, std::string("http://first.test/"));
    QVERIFY(owner.lock && owner.lock->Held());
    QVERIFY(owner.instance);
    // The owner empties data.dat itself once its first window has the address.
    QCOMPARE(NewWindowAddress(state.Path()), std::string("http://first.test/"));
    ClearNewWindowAddress(state.Path(), owner.firstAddress);

    WriteFileAtomic(state / "data.dat", "http://second.test/\r\n");
    std::vector<std::string> opened;
    std::atomic<int> outcome{-1};
    std::thread second([&] { outcome = StartInstance(places, 20000).outcome; });
    // Serving starts once the shell is built: whatever arrived meanwhile waits for it.
    owner.instance->Serve([&opened](const std::string& a) { opened.push_back(a); });
    while (outcome < 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    second.join();
    QCOMPARE(outcome.load(), int(InstanceStart::HandedOver));
    QCOMPARE(opened, std::vector<std::string>{"http://second.test/"});
    QCOMPARE(*ReadWholeFile(state / "data.dat"), std::string());
  }

  void anOwnerThatDoesNotAnswerLeavesDataDatAndTheProfileAlone() {
    TestFolder data, state, run;
    const InstancePlaces places{rules::ProfileLockPath(data.Path()),
                                SingleInstance::SocketPath(run.Path(), data.Path()), state.Path()};
    InstanceStart owner = StartInstance(places, 10000);
    QCOMPARE(owner.outcome, InstanceStart::OwnsProfile);
    WriteFileAtomic(state / "data.dat", "http://kept.test/\r\n");
    // The owner's thread is busy (this one): the address is sent but never answered.
    InstanceStart second = StartInstance(places, 300);
    QCOMPARE(second.outcome, InstanceStart::OwnerSilent);
    QVERIFY(!second.lock && !second.instance);
    QCOMPARE(*ReadWholeFile(state / "data.dat"), std::string("http://kept.test/\r\n"));
    QVERIFY(owner.lock->Held());
    QCOMPARE(rules::ProfileLock(places.lockPath).Result(), rules::ProfileLock::State::Busy);
    // When the owner gets to it, the start has given up: the address waits in data.dat for the
    // next start instead of opening twice.
    std::vector<std::string> opened;
    owner.instance->Serve([&opened](const std::string& a) { opened.push_back(a); });
    QVERIFY(opened.empty());
    QCOMPARE(WhileServing([&] { return StartInstance(places, 10000).outcome; }), InstanceStart::HandedOver);
    QCOMPARE(opened, std::vector<std::string>{"http://kept.test/"});
    QCOMPARE(*ReadWholeFile(state / "data.dat"), std::string());
    WriteFileAtomic(state / "data.dat", "http://kept.test/\r\n");

    // Without a socket folder nobody can be asked at all.
    InstancePlaces noSocket = places;
    noSocket.socketPath.clear();
    QCOMPARE(StartInstance(noSocket, 200).outcome, InstanceStart::OwnerSilent);
    QCOMPARE(*ReadWholeFile(state / "data.dat"), std::string("http://kept.test/\r\n"));
  }

  void aStartWaitingOnAnEndingOwnerTakesTheProfileOver() {
    TestFolder data, state, run;
    const InstancePlaces places{rules::ProfileLockPath(data.Path()),
                                SingleInstance::SocketPath(run.Path(), data.Path()), state.Path()};
    auto ending = std::make_unique<rules::ProfileLock>(places.lockPath);  // its socket already closed
    QVERIFY(ending->Held());
    InstanceStart next;
    bool listening = false;
    std::atomic<bool> done{false};
    std::unique_ptr<QThread> second(QThread::create([&] {
      next = StartInstance(places, 20000);
      listening = next.instance != nullptr;
      next.instance.reset();  // it belongs to that thread
      done = true;
    }));
    second->start();
    ending.reset();
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    second->wait();
    QCOMPARE(next.outcome, InstanceStart::OwnsProfile);
    QVERIFY(next.lock && next.lock->Held());
    QVERIFY(listening);
  }
};

}  // namespace korvane::shell

QTEST_GUILESS_MAIN(korvane::shell::SingleInstanceTest)
#include "single_instance_test.moc"
