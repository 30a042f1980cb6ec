#include "korvane/shell/single_instance.h"

#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>

namespace korvane::shell {
namespace {
constexpr char kOpen[] = "OPEN ";
constexpr qint64 kMaxLine = 1 << 16;  // an address longer than this is not an address
}  // namespace

QString SingleInstance::DefaultName() { return QStringLiteral("korvane-%1").arg(getuid()); }

SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {}

bool SingleInstance::HandOver(const std::string& address, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(timeoutMs)) return false;
  std::string line = kOpen;
  for (char c : address) line += (c == '\n' || c == '\r') ? ' ' : c;
  line += '\n';
  socket.write(line.data(), static_cast<qint64>(line.size()));
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  // The answer says the window is open; without it the address would be lost.
  if (!socket.waitForReadyRead(timeoutMs)) return false;
  return socket.readLine(16).startsWith("OK");
}

bool SingleInstance::Listen(std::function<void(const std::string&)> open) {
  open_ = std::move(open);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(name_)) {
    // A socket left by a process that ended without closing it.
    QLocalServer::removeServer(name_);
    if (!server_->listen(name_)) return false;
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine()) {
          if (socket->bytesAvailable() > kMaxLine) socket->abort();
          return;
        }
        QByteArray line = socket->readLine(kMaxLine).trimmed();
        if (!line.startsWith(kOpen)) {
          socket->abort();
          return;
        }
        const std::string address = line.mid(static_cast<int>(sizeof kOpen) - 1).trimmed().toStdString();
        open_(address);
        socket->write("OK\n");
        socket->flush();
        socket->disconnectFromServer();
      });
    }
  });
  return true;
}

}  // namespace korvane::shell
