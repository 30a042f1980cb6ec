/*
 * Holds the one table of korvane-cli commands, each row naming a command, the function that runs
 * it and its usage text. Commands hands the whole table to the dispatcher, UsageOf finds one row
 * by its exact name for a usage error, and PrintUsage lists every row for --help. The rows print
 * in table order.
 */
#include "korvane/cli/command_table.h"

#include "korvane/cli/commands.h"

namespace korvane::cli {
namespace {

// One row per command.
constexpr Command kCommands[] = {
    {"page", CmdPage,
     "page --url ADDRESS [--title TEXT] [--body FILE] [--source FILE] [--frames FILE] "
     "[--secondary FILE] [--sniffed FILE] [--state-dir DIR] [--pane FILE] | "
     "page --load ADDRESS [--timeout SECONDS] [--pane FILE]"},
    {"type", CmdType, "type FILE..."},
    {"cache", CmdCache,
     "cache list (--browser N | --folder DIR) [--kinds LIST] [--size-mode M --size-limit BYTES] "
     "[--age-mode M --age-seconds S] | cache find (--browser N | --folder DIR) SIZE... | "
     "cache save (--browser N | --folder DIR) --size S --to FILE | "
     "cache grab (--browser N | --folder DIR) --links FILE [--focus ROW] (--to FILE | --into DIR) "
     "[--state-dir DIR] | "
     "cache copy (--to FILE | --into DIR) PATH... | cache clear (--browser N | --folder DIR); "
     "cache list also takes --stt FILE"},
    {"probe", CmdProbe, "probe [--resolve HOST:PORT:ADDRESS]... [--cacert FILE] ADDRESS..."},
    {"download", CmdDownload,
     "download [--resolve HOST:PORT:ADDRESS]... ADDRESS FILE --total N [--offset K]  "
     "(prints the result code; exit 0 complete, 1 incomplete, 3 failed)"},
    {"ini", CmdIni,
     "ini FILE SECTION KEY [--set VALUE]  (prints the value; exit 0 found or written, 1 no such key)"},
    {"watch", CmdWatch, "watch DIR [--subtree] [--filters LIST] [--seconds N]"},
    {"capture", CmdCapture,
     "capture --cache DIR --to DIR [--links FILE] [--take-over] [--idle S] [--state-dir DIR]"},
    {"sniff", CmdSniff, "sniff (--pcap FILE | --live [--seconds N]) [--request-only] [--state-dir DIR]"},
    {"favourites", CmdFavourites,
     "favourites [--folder DIR] [--width N] | "
     "favourites add --title T --address A [--replace] [--folder SUB]"},
    {"slist", CmdSlist, "slist [FILE]"},
    {"choose", CmdChoose, "choose TAG  (0-6; the service chooser's OK)"},
    {"settings", CmdSettings, "settings [--home T] [--video T] [--audio T]  (the settings window's OK)"},
    {"fetch", CmdFetch,
     "fetch --links FILE --row N [--into DIR] [--state-dir DIR]  (prints saved<TAB>PATH<TAB>BYTES or "
     "failed<TAB>REASON; exit 0 saved, 2 no such entry, 3 failed)"},
    {"update", CmdUpdate, "update [--page FILE] [--yes|--no] [--at STAMP] [--state-dir DIR]"},
    {"stream", CmdStream, "stream [--resolve HOST:PORT:ADDRESS]... ADDRESS [--save INDEX --to FILE]"},
};

}  // namespace

// The span views the static array, so it stays valid for the whole program.
std::span<const Command> Commands() { return kCommands; }

// Linear search for the first row whose name matches exactly; for "watch" it gives "usage:
// korvane-cli watch DIR [--subtree] [--filters LIST] [--seconds N]", and for an unknown name an
// empty string that callers can test.
std::string UsageOf(std::string_view command) {
  for (const auto& c : kCommands)
    if (c.name == command) return "usage: korvane-cli " + std::string(c.usage);
  return {};
}

// The header line first, then each row's usage indented under it.
void PrintUsage(std::FILE* out) {
  std::fprintf(out, "usage: korvane-cli COMMAND [OPTIONS]\n");
  // %.* with the size prints the string_view, which need not end in a null byte.
  for (const auto& c : kCommands)
    std::fprintf(out, "  korvane-cli %.*s\n", static_cast<int>(c.usage.size()), c.usage.data());
}

}  // namespace korvane::cli
