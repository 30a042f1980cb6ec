// Korvane: the browser that lists the media of the pages it shows.
#include <QApplication>
#include <QIcon>

#include "common/open_in_new_window.h"
#include "common/paths.h"
#include "korvane/shell/shell.h"
#include "korvane/shell/single_instance.h"

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Korvane"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("web-browser")));

  using namespace korvane::shell;
  ShellOptions options = ShellOptions::ForCurrentUser();
  korvane::EnsureFolder(options.stateFolder);
  korvane::EnsureFolder(options.dataFolder);
  // The address a new window was asked to open (data.dat is emptied by taking it).
  const std::string first = korvane::TakeNewWindowAddress(options.stateFolder);

  SingleInstance instance(SingleInstance::DefaultName());
  if (instance.HandOver(first)) return 0;

  Shell shell(options);
  instance.Listen([&shell](const std::string& address) { shell.OpenWindow(address); });
  shell.OpenWindow(first);
  return app.exec();
}
