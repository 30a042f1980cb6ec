// korvane-page-load page --load ADDRESS ...: korvane-cli's page command on the real engine. A
// program of its own so that korvane-cli, which runs in scripts once per batch of addresses,
// does not load the engine's libraries at every start.
#include "korvane/shell/headless_load.h"

int main(int argc, char** argv) {
  if (argc < 2) return korvane::shell::RunHeadlessPageCommand(0, argv);
  return korvane::shell::RunHeadlessPageCommand(argc - 1, argv + 1);
}
