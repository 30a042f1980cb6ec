// korvane-cli favourites [--folder DIR] [--width N]: the favourites menu's built entries, depth
// first, "DEPTH<TAB>folder|entry|empty<TAB>IMAGE<TAB>CAPTION<TAB>ADDRESS", captions fitted to N
// characters (default 280). Exit 1 when there are none.
// korvane-cli favourites add --title T --address A [--replace] [--folder SUB]: the add dialog's
// OK; prints the shortcut's full path. Exit 1 when it exists and --replace is not given, 2 for a
// title that leaves no name or a sub-folder outside the favourites, 3 when it cannot be written.
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "common/fit_text.h"
#include "common/paths.h"
#include "korvane/cli/cli_options.h"
#include "korvane/cli/command_table.h"
#include "korvane/cli/commands.h"
#include "korvane/cli/program_start.h"
#include "korvane/rules/favourites.h"

namespace korvane::cli {
namespace {

using rules::FavouriteItem;

constexpr std::string_view kName = "favourites";
constexpr OptionRule kOptions[] = {
    Option("folder"),
    Option("width").Whole(WholeRange{0, std::numeric_limits<int>::max()}, "a number of characters"),
    Option("title"),
    Option("address"),
    Flag("replace"),
    Option("state-dir"),
};
// Caption width used when --width is not given.
constexpr int kDefaultWidth = 280;

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). For example, "я" is the two
// bytes D1 8F and counts as 1. FitTextToWidth uses this to measure captions.
int Characters(std::string_view text) {
  int n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// Depth first: each item is printed before its children, which are printed one level deeper.
void Print(const std::vector<FavouriteItem>& items, int depth, int width) {
  for (const auto& item : items) {
    using Kind = FavouriteItem::Kind;
    const char* kind = item.kind == Kind::Folder ? "folder" : item.kind == Kind::Entry ? "entry" : "empty";
    // Empty items print no image number, and their name is printed as it stands, not fitted.
    const std::string image = item.kind == Kind::Empty ? "" : std::to_string(item.image);
    const std::string caption =
        item.kind == Kind::Empty ? item.name : FitTextToWidth(item.name, width, Characters);
    std::printf("%d\t%s\t%s\t%s\t%s\n", depth, kind, image.c_str(), caption.c_str(), item.address.c_str());
    Print(item.children, depth + 1, width);
  }
}

// title and address are both required. --width only shapes the listing, so it is rejected here.
int Add(const Options& options) {
  const auto title = options.Value("title");
  const auto address = options.Value("address");
  if (!title || !address || options.Has("width")) return UsageError(kName, UsageOf(kName));
  const auto outcome =
      rules::AddFavourite(rules::FavouritesFolder(DataFolder()), options.ValueOr("folder", ""), *title,
                          *address, options.Has("replace"));
  switch (outcome.result) {
    case rules::AddResult::Written:
      std::printf("%s\n", outcome.path.c_str());
      return ExitDone;
    // The existing shortcut's path still goes to stdout, the note goes to stderr, and the exit
    // code is 1.
    case rules::AddResult::Exists:
      std::printf("%s\n", outcome.path.c_str());
      std::fprintf(stderr, "korvane-cli favourites: %s exists (--replace replaces it)\n",
                   outcome.path.c_str());
      return ExitNothing;
    case rules::AddResult::BadName:
      return UsageError(kName, "the title leaves no file name");
    case rules::AddResult::BadFolder:
      return UsageError(kName,
                        "--folder must name a sub-folder inside the favourites (no \".\", \"..\" or links)");
    case rules::AddResult::BadAddress:
      return UsageError(kName, "an address cannot hold a line break");
    // Failed leaves the switch and falls through to the write failure (exit 3) below.
    case rules::AddResult::Failed:
      break;
  }
  return Failure(kName, "cannot write " + outcome.path);
}

}  // namespace

int CmdFavourites(int argc, char** argv) {
  std::string error;
  auto options = Options::Parse(argc, argv, kOptions, error);
  if (!options) return UsageError(kName, error);
  if (!StateDirOption(*options, error)) return UsageError(kName, error);
  const auto& words = options->Positional();
  // At most one word is allowed, and it must be "add".
  if (words.size() > 1 || (words.size() == 1 && words[0] != "add")) return UsageError(kName, UsageOf(kName));
  RecordProgramStart();
  if (!words.empty()) return Add(*options);

  // These options only mean something to "favourites add", so a listing rejects them.
  if (options->Has("title") || options->Has("address") || options->Has("replace"))
    return UsageError(kName, "--title, --address and --replace go with \"favourites add\"");
  // The option's range, 0 to the int maximum, keeps the value inside int for this cast.
  const auto width = static_cast<int>(options->WholeOr("width", kDefaultWidth));
  // For a listing, --folder names the folder to read. For add, it is a sub-folder inside the
  // favourites.
  const std::string folder = options->ValueOr("folder", rules::FavouritesFolder(DataFolder()));
  const auto items = rules::ReadFavourites(folder);
  Print(items, 0, width);
  // An empty favourites folder prints nothing and exits 1.
  return items.empty() ? ExitNothing : ExitDone;
}

}  // namespace korvane::cli
