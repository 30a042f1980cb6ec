// Korvane: the browser that lists the media of the pages it shows.
#include <QApplication>
#include <QDir>
#include <QIcon>

#include "common/open_in_new_window.h"
#include "common/paths.h"
#include "korvane/shell/shell.h"
#include "korvane/shell/single_instance.h"
#include "korvane/shell/start_arguments.h"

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

  const std::vector<std::string> addresses =
      StartAddresses(first, app.arguments().mid(1), QDir::currentPath());

  SingleInstance instance(SingleInstance::DefaultName());
  if (HandOverEach(instance, addresses)) return 0;

  Shell shell(options);
  instance.Listen([&shell](const std::string& address) { shell.OpenWindow(address); });
  for (const std::string& address : addresses) shell.OpenWindow(address);
  return app.exec();
}
