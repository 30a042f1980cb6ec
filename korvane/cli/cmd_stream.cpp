// korvane-cli stream: an HLS or DASH manifest's variants, one line each
// "INDEX<TAB>KIND<TAB>INFO<TAB>SIZE<TAB>SEGMENTS" best first (exit 0; 1 for a live stream or
// none; 3 when the manifest cannot be fetched or parsed), or with --save INDEX --to FILE one
// variant saved as one file, "saved<TAB>FILE<TAB>BYTES" (exit 2 for an existing FILE or a bad
// INDEX, 3 for a failure or a protected stream).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "korvane/cli/cli_options.h"
#include "korvane/cli/commands.h"
#include "korvane/streams/stream_fetch.h"
#include "korvane/streams/stream_save.h"
#include "korvane/streams/variant_listing.h"

namespace korvane::cli {
namespace {

constexpr const char* kName = "stream";
constexpr OptionRule kOptions[] = {
    kResolveOption,
    Option("save").Whole(WholeRange{1}, "a variant's INDEX (from 1)"),
    Option("to"),
};

}  // namespace

int CmdStream(int argc, char** argv) {
  std::string error;
  auto options = Options::Parse(argc, argv, kOptions, error);
  if (!options) return UsageError(kName, error);
  const auto& positional = options->Positional();
  if (positional.size() != 1) return UsageError(kName, "needs one ADDRESS");
  const bool hasSave = options->Has("save");
  if (hasSave != options->Has("to")) return UsageError(kName, "--save INDEX and --to FILE go together");
  const std::string to = options->ValueOr("to", "");
  const auto index = static_cast<std::size_t>(options->WholeOr("save", 0));
  if (hasSave) {
    std::error_code ec;
    if (to.empty() || std::filesystem::exists(to, ec)) return UsageError(kName, "the file exists: " + to);
  }

  streams::FetchContext context;
  context.http.resolve = options->Values("resolve");
  auto variants = streams::LoadStream(positional[0], context);
  if (!variants) return Failure(kName, variants.error());

  if (hasSave) {
    if (index > variants->size())
      return UsageError(kName, "no variant " + std::to_string(index) + " (the stream has " +
                                   std::to_string(variants->size()) + ")");
    const auto saved = streams::SaveVariant((*variants)[index - 1], to, context);
    if (!saved) return Failure(kName, saved.error());
    std::printf("saved\t%s\t%lld\n", to.c_str(), static_cast<long long>(*saved));
    return ExitDone;
  }

  bool live = false;
  for (std::size_t k = 0; k < variants->size(); ++k) {
    const auto e = streams::DescribeVariant((*variants)[k]);
    live = live || e.live;
    std::printf("%zu\t%s\t%s\t%s\t%zu\n", k + 1, e.kind.c_str(), e.info.c_str(), e.size.c_str(), e.segments);
  }
  return variants->empty() || live ? ExitNothing : ExitDone;
}

}  // namespace korvane::cli
