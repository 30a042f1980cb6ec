// korvane-cli: the cores of Korvane from the command line, for scripts and tests.
// Exit codes of every command: 0 done, 1 done but nothing found or not complete, 2 bad usage or
// unreadable input, 3 a failure while working (I/O, network).
#include <cstdio>
#include <string_view>

#include "korvane/cli/command_table.h"

int main(int argc, char** argv) {
  using korvane::cli::PrintUsage;
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  std::string_view name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage(stdout);
    return 0;
  }
  for (const auto& c : korvane::cli::Commands())
    if (name == c.name) return c.run(argc - 1, argv + 1);
  std::fprintf(stderr, "korvane-cli: unknown command '%s'\n", argv[1]);
  PrintUsage(stderr);
  return 2;
}
