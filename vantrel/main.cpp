// Vantrel: a viewer of browser caches that copies media out of them.
#include <QApplication>

#include "common/paths.h"
#include "vantrel/vantrel_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Vantrel"));
  vantrel::VantrelWindow window(korvane::ProgramFolder());
  window.show();
  return app.exec();
}
