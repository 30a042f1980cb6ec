// korvane-cli: the cores of Korvane from the command line, for scripts and tests.
// Exit codes of every command: 0 done, 1 done but nothing found or not complete, 2 bad usage or
// unreadable input, 3 a failure while working (I/O, network).
#include <cstdio>
#include <cstring>
#include <string_view>

#include "korvane/cli/commands.h"

namespace {

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);  // argv[0] is the command's name
  const char* usage;
};

// One row per command.
const Command kCommands[] = {
    {"page", korvane::cli::CmdPage,
     "page --url ADDRESS [--title TEXT] [--body FILE] [--source FILE] [--frames FILE] "
     "[--secondary FILE] [--sniffed FILE] [--state-dir DIR] [--pane FILE] | "
     "page --load ADDRESS [--timeout SECONDS] [--pane FILE]"},
    {"type", korvane::cli::CmdType, "type FILE..."},
    {"cache", korvane::cli::CmdCache,
     "cache list (--browser N | --folder DIR) [--kinds LIST] [--size-mode M --size-limit BYTES] "
     "[--age-mode M --age-seconds S] | cache find (--browser N | --folder DIR) SIZE... | "
     "cache save (--browser N | --folder DIR) --size S --to FILE | "
     "cache grab (--browser N | --folder DIR) --links FILE [--focus ROW] (--to FILE | --into DIR) | "
     "cache copy (--to FILE | --into DIR) PATH... | cache clear (--browser N | --folder DIR); "
     "cache list also takes --stt FILE"},
    {"probe", korvane::cli::CmdProbe, "probe [--resolve HOST:PORT:ADDRESS]... [--cacert FILE] ADDRESS..."},
    {"download", korvane::cli::CmdDownload,
     "download [--resolve HOST:PORT:ADDRESS]... ADDRESS FILE --total N [--offset K]  "
     "(prints the result code; exit 0 complete, 1 incomplete, 3 failed)"},
    {"ini", korvane::cli::CmdIni,
     "ini FILE SECTION KEY [--set VALUE]  (prints the value; exit 0 found or written, 1 no such key)"},
    {"watch", korvane::cli::CmdWatch, "watch DIR [--subtree] [--filters LIST] [--seconds N]"},
    {"capture", korvane::cli::CmdCapture,
     "capture --cache DIR --to DIR [--links FILE] [--take-over] [--idle S] [--state-dir DIR]"},
    {"sniff", korvane::cli::CmdSniff, "sniff (--pcap FILE | --live [--seconds N]) [--request-only] [--state-dir DIR]"},
    {"favourites", korvane::cli::CmdFavourites,
     "favourites [--folder DIR] [--width N] | "
     "favourites add --title T --address A [--replace] [--folder SUB]"},
    {"slist", korvane::cli::CmdSlist, "slist [FILE]"},
    {"choose", korvane::cli::CmdChoose, "choose TAG  (0-6; the service chooser's OK)"},
    {"settings", korvane::cli::CmdSettings,
     "settings [--home T] [--video T] [--audio T]  (the settings window's OK)"},
    {"fetch", korvane::cli::CmdFetch,
     "fetch --links FILE --row N [--into DIR] [--state-dir DIR]  (prints saved<TAB>PATH<TAB>BYTES or "
     "failed<TAB>REASON; exit 0 saved, 2 no such entry, 3 failed)"},
    {"update", korvane::cli::CmdUpdate, "update [--page FILE] [--yes|--no] [--at STAMP] [--state-dir DIR]"},
    {"stream", korvane::cli::CmdStream,
     "stream [--resolve HOST:PORT:ADDRESS]... ADDRESS [--save INDEX --to FILE]"},
};

void PrintUsage(std::FILE* out) {
  std::fprintf(out, "usage: korvane-cli COMMAND [OPTIONS]\n");
  for (const auto& c : kCommands) std::fprintf(out, "  korvane-cli %s\n", c.usage);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  std::string_view name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage(stdout);
    return 0;
  }
  for (const auto& c : kCommands)
    if (name == c.name) return c.run(argc - 1, argv + 1);
  std::fprintf(stderr, "korvane-cli: unknown command '%s'\n", argv[1]);
  PrintUsage(stderr);
  return 2;
}
