// Korvane: the browser that lists the media of the pages it shows.
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <iostream>

#include "common/open_in_new_window.h"
#include "common/paths.h"
#include "korvane/rules/profile_lock.h"
#include "korvane/shell/shell.h"
#include "korvane/shell/single_instance.h"
#include "korvane/shell/start_arguments.h"

namespace {
// How long a second start waits for the owner of the profile, which may be starting itself.
constexpr int kOwnerPatienceMs = 10000;
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Korvane"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("web-browser")));

  using namespace korvane::shell;
  ShellOptions options = ShellOptions::ForCurrentUser();
  korvane::EnsureFolder(options.stateFolder);
  korvane::EnsureFolder(options.dataFolder);
  const std::string runtimeFolder = korvane::RuntimeFolder();

  // Nothing of the profile is built before this start owns it.
  InstancePlaces places{
      korvane::rules::ProfileLockPath(options.dataFolder),
      runtimeFolder.empty() ? QString() : SingleInstance::SocketPath(runtimeFolder, options.dataFolder),
      options.stateFolder};
  // Addresses named on the command line open after "data.dat"'s, each in a window of its own.
  const QStringList arguments = app.arguments().mid(1);
  InstanceStart start = StartInstance(places, kOwnerPatienceMs);
  switch (start.outcome) {
    case InstanceStart::HandedOver:
      if (!arguments.isEmpty()) {
        SingleInstance owner(places.socketPath);
        HandOverEach(owner, StartAddresses({}, arguments, QDir::currentPath()));
      }
      return 0;
    case InstanceStart::OwnerSilent:
      std::cerr << "korvane: another Korvane process uses the profile in " << options.dataFolder
                << " and did not answer; nothing was opened\n";
      return 1;
    case InstanceStart::LockFailed:
      std::cerr << "korvane: cannot lock the profile: " << start.error << "\n";
      return 1;
    case InstanceStart::OwnsProfile:
      break;
  }
  if (!start.instance) {
    if (runtimeFolder.empty())
      std::cerr << "korvane: no folder of this user's alone for the single-instance socket "
                   "($XDG_RUNTIME_DIR, or Halvenor/Korvane/run/ in the cache folder)";
    else
      std::cerr << "korvane: cannot listen on " << places.socketPath.toStdString();
    std::cerr << "; a later start cannot hand its address over\n";
  }

  Shell shell(options);
  for (const std::string& address : StartAddresses(start.firstAddress, arguments, QDir::currentPath()))
    shell.OpenWindow(address);
  korvane::ClearNewWindowAddress(options.stateFolder, start.firstAddress);
  // Addresses handed over while the shell was being built open now, after the first window.
  if (start.instance)
    start.instance->Serve([&shell](const std::string& address) { shell.OpenWindow(address); });
  const int rc = app.exec();
  start.instance.reset();  // no hand-over reaches a shell that is going
  return rc;
}
