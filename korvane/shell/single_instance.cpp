#include "korvane/shell/single_instance.h"

#include <sys/socket.h>

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <cstdint>

#include "common/open_in_new_window.h"
#include "korvane/rules/instance_message.h"

namespace korvane::shell {
namespace {

constexpr qint64 kMaxLine = static_cast<qint64>(rules::InstanceMessageLimit);

bool PeerIs(qintptr descriptor, uid_t uid) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return size == sizeof peer && peer.uid == uid;
}

// The other end closed the connection (nothing is left unread and the kernel reports its end).
bool PeerHasGone(QLocalSocket* socket) {
  if (socket->state() != QLocalSocket::ConnectedState) return true;
  char byte;
  return recv(static_cast<int>(socket->socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

}  // namespace

QString SingleInstance::SocketPath(const std::string& runtimeFolder, const std::string& dataFolder) {
  // One socket per profile, so that a start on another data folder finds its own owner.
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : dataFolder) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return QString::fromStdString(runtimeFolder) +
         QStringLiteral("korvane-%1.socket").arg(hash, 16, 16, QLatin1Char('0'));
}

SingleInstance::SingleInstance(QString name, uid_t peerUid, QObject* parent)
    : QObject(parent), name_(std::move(name)), peerUid_(peerUid) {}

SingleInstance::Offer SingleInstance::OfferAddress(const std::string& address, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) return Offer::NoServer;
  // Whoever took the name could read the address (a session token, say): only this user may.
  if (!PeerIs(socket.socketDescriptor(), peerUid_)) {
    socket.abort();
    return Offer::NoServer;
  }
  const std::string line = rules::InstanceOpenMessage(address);
  socket.write(line.data(), static_cast<qint64>(line.size()));
  if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return Offer::Unanswered;
  // The answer says the window is open; without it the address would be lost.
  while (!socket.canReadLine()) {
    if (deadline.hasExpired() || socket.state() != QLocalSocket::ConnectedState) return Offer::Unanswered;
    socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
  }
  return socket.readLine(16).startsWith("OK") ? Offer::Taken : Offer::Unanswered;
}

bool SingleInstance::Listen() {
  server_ = new QLocalServer(this);
  // No socket options: with them Qt binds elsewhere and renames over the name, which replaces a
  // live socket. The folder is this user's alone, which is the access check.
  if (server_->listen(name_)) return true;
  if (server_->serverError() != QAbstractSocket::AddressInUseError) return false;
  {
    QLocalSocket probe;
    probe.connectToServer(name_);
    if (probe.waitForConnected(1000)) return false;  // a running owner keeps its socket
  }
  // A socket left by a process that ended without closing it.
  QLocalServer::removeServer(name_);
  return server_->listen(name_);
}

void SingleInstance::Serve(std::function<void(const std::string&)> open) {
  open_ = std::move(open);
  if (!server_) return;
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::Accept);
  Accept();  // those that came while the program was being built
}

void SingleInstance::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    if (!PeerIs(socket->socketDescriptor(), peerUid_)) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
    // What came while the program was being built is there already: take it now, in order.
    socket->waitForReadyRead(0);
    if (socket->canReadLine()) Read(socket);
  }
}

void SingleInstance::Read(QLocalSocket* socket) {
  if (!socket->canReadLine()) {
    if (socket->bytesAvailable() > kMaxLine) socket->abort();
    return;
  }
  const QByteArray read = socket->readLine(kMaxLine);
  const std::optional<std::string> address =
      rules::InstanceOpenAddress(std::string_view(read.constData(), static_cast<std::size_t>(read.size())));
  if (!address) {
    socket->abort();
    return;
  }
  // A start that gave up waiting keeps its address in data.dat for the next start: opening it
  // now would open it twice.
  if (PeerHasGone(socket)) {
    socket->abort();
    return;
  }
  open_(*address);
  socket->write("OK\n");
  socket->flush();
  socket->disconnectFromServer();
}

InstanceStart StartInstance(const InstancePlaces& places, int patienceMs) {
  InstanceStart start;
  start.firstAddress = NewWindowAddress(places.stateFolder);
  const QDeadlineTimer deadline(patienceMs);
  for (;;) {
    auto lock = std::make_unique<rules::ProfileLock>(places.lockPath);
    if (lock->Result() == rules::ProfileLock::State::Failed) {
      start.error = lock->Error();
      start.outcome = InstanceStart::LockFailed;
      return start;
    }
    if (lock->Held()) {
      start.outcome = InstanceStart::OwnsProfile;
      start.lock = std::move(lock);
      if (!places.socketPath.isEmpty()) {
        start.instance = std::make_unique<SingleInstance>(places.socketPath);
        if (!start.instance->Listen()) start.instance.reset();
      }
      return start;
    }
    if (!places.socketPath.isEmpty()) {
      // The owner may be building its windows: it answers once it runs.
      const auto offer = SingleInstance(places.socketPath)
                             .OfferAddress(start.firstAddress, static_cast<int>(deadline.remainingTime()));
      if (offer == SingleInstance::Offer::Taken) {
        ClearNewWindowAddress(places.stateFolder, start.firstAddress);
        start.outcome = InstanceStart::HandedOver;
        return start;
      }
      if (offer == SingleInstance::Offer::Unanswered) break;
    }
    // Nobody listens yet, or the owner is ending: try the lock again shortly.
    if (deadline.hasExpired()) break;
    QThread::msleep(50);
  }
  start.outcome = InstanceStart::OwnerSilent;
  return start;
}

}  // namespace korvane::shell
