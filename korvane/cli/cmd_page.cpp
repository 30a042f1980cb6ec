#include <cstdio>

#include "korvane/cli/commands.h"

namespace korvane::cli {
int CmdPage(int, char**) {
  std::fprintf(stderr, "korvane-cli page: not built yet\n");
  return 3;
}
}  // namespace korvane::cli
