#pragma once
// A main for Qt Test binaries that drive the real engine against pages of a local nginx: the
// server starts first, so that the engine's host-resolver rules can send every host name
// (the .test names the services are recognised by) to it.
#include <QApplication>
#include <QTest>
#include <cstdio>
#include <memory>

#include "tests/support/nginx_fixture.h"

namespace korvane::shell::testing {

inline korvane::testing::NginxServer*& Server() {
  static korvane::testing::NginxServer* server = nullptr;
  return server;
}

// "http://HOST:80" + path reaches the server: the engine maps every host to it.
inline QString At(const char* host, const QString& path) {
  return QStringLiteral("http://%1%2").arg(QString::fromLatin1(host), path);
}

template <class TestObject>
int RunEngineTests(int argc, char** argv) {
  korvane::testing::NginxServer server(
      "    location /xml/ { default_type text/xml; }\n",
      "  types { text/html html htm; text/xml xml; text/plain txt; application/x-bittorrent torrent; }\n");
  if (!server.Start()) {
    std::fprintf(stderr, "nginx: %s\n", server.Error().c_str());
    return 1;
  }
  Server() = &server;
  // The inner quotes matter: the engine splits its flags at blanks.
  const QByteArray flags =
      "--host-resolver-rules=\"MAP * 127.0.0.1:" + QByteArray::number(server.Port()) + "\"";
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  TestObject tests;
  return QTest::qExec(&tests, argc, argv);
}

}  // namespace korvane::shell::testing
