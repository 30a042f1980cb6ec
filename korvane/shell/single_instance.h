#pragma once
// One Korvane process per profile. The engine cannot share a persistent profile between
// processes, so the process that holds the profile's lock listens on a local socket in a folder
// only this user can enter; a later start hands its first address over and ends, and the owner
// opens a new main window. Both ends check that the other is this user (SO_PEERCRED).
#include <sys/types.h>
#include <unistd.h>

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "korvane/rules/profile_lock.h"

class QLocalServer;
class QLocalSocket;

namespace korvane::shell {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // The socket of the profile in dataFolder, in runtimeFolder (see RuntimeFolder()).
  static QString SocketPath(const std::string& runtimeFolder, const std::string& dataFolder);
  // name: a socket path (or a bare name, in the temporary folder). peerUid: the only user this
  // end talks to; this user unless a test says otherwise.
  explicit SingleInstance(QString name, uid_t peerUid = geteuid(), QObject* parent = nullptr);

  enum class Offer { Taken, NoServer, Unanswered };
  // Taken: the owner opened the address (empty: its home page). NoServer: nobody (or another
  // user) listens; nothing was sent. Unanswered: sent, but no answer in time; trying again could
  // open it twice.
  Offer OfferAddress(const std::string& address, int timeoutMs);
  bool HandOver(const std::string& address, int timeoutMs = 3000) {
    return OfferAddress(address, timeoutMs) == Offer::Taken;
  }

  // Takes the name. A socket left by a process that ended is replaced; one that answers is
  // never taken over (false then). Connections wait until Serve.
  bool Listen();
  // Each address handed over from now on (and those waiting) goes to open.
  void Serve(std::function<void(const std::string&)> open);
  bool Listen(std::function<void(const std::string&)> open) {
    if (!Listen()) return false;
    Serve(std::move(open));
    return true;
  }

 private:
  void Accept();
  void Read(QLocalSocket* socket);

  QString name_;
  uid_t peerUid_;
  QLocalServer* server_ = nullptr;
  std::function<void(const std::string&)> open_;
};

// Where a start of the program looks.
struct InstancePlaces {
  std::string lockPath;     // rules::ProfileLockPath of the data folder
  QString socketPath;       // empty: no private folder for the socket
  std::string stateFolder;  // where "data.dat" lies
};

// What a start of the program turned out to be.
struct InstanceStart {
  enum Outcome { OwnsProfile, HandedOver, OwnerSilent, LockFailed } outcome = LockFailed;
  // "data.dat"'s address. OwnsProfile: the first window opens it, then the caller empties the
  // file (ClearNewWindowAddress). HandedOver: the file was emptied. Otherwise it stays.
  std::string firstAddress;
  std::unique_ptr<rules::ProfileLock> lock;         // OwnsProfile: keep it for the process's life
  std::unique_ptr<SingleInstance> instance;  // OwnsProfile: listening, or null when it cannot
  std::string error;                         // LockFailed
};

// Takes the profile's lock before anything else is built, or hands "data.dat"'s address to the
// owner. An owner that is still starting (or ending) is waited for up to patienceMs.
InstanceStart StartInstance(const InstancePlaces& places, int patienceMs);

}  // namespace korvane::shell
