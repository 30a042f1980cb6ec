#pragma once
// One Korvane process per user session. The engine cannot share a persistent profile between
// processes, so a second start hands its first address to the running process over a local
// socket (only this user may connect) and ends; the running process opens a new main window.
#include <QObject>
#include <functional>
#include <string>

class QLocalServer;

namespace korvane::shell {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // The socket's name for this user.
  static QString DefaultName();
  explicit SingleInstance(QString name, QObject* parent = nullptr);

  // True when a running process took the address (empty: its home page); this process should
  // end then.
  bool HandOver(const std::string& address, int timeoutMs = 3000);
  // Becomes the running process: each address handed over later goes to open.
  bool Listen(std::function<void(const std::string&)> open);

 private:
  QString name_;
  QLocalServer* server_ = nullptr;
  std::function<void(const std::string&)> open_;
};

}  // namespace korvane::shell
