// korvane-cli stream: an HLS or DASH manifest's variants, one line each
// "INDEX<TAB>KIND<TAB>INFO<TAB>SIZE<TAB>SEGMENTS" best first (exit 0; 1 for a live stream or
// none; 3 when the manifest cannot be fetched or parsed), or with --save INDEX --to FILE one
// variant saved as one file, "saved<TAB>FILE<TAB>BYTES" (exit 2 for an existing FILE or a bad
// INDEX, 3 for a failure or a protected stream).
#include <algorithm>
#include <charconv>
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

}  // namespace

int CmdStream(int argc, char** argv) {
  std::vector<std::string> resolve, positional;
  std::string save, to;
  bool hasSave = false, hasTo = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::string* target = nullptr;
    if (a == "--resolve" || a.rfind("--resolve=", 0) == 0) {
      target = &resolve.emplace_back();
    } else if (a == "--save" || a.rfind("--save=", 0) == 0) {
      target = &save;
      hasSave = true;
    } else if (a == "--to" || a.rfind("--to=", 0) == 0) {
      target = &to;
      hasTo = true;
    } else if (a.rfind("--", 0) == 0) {
      return UsageError(kName, "unknown option " + a);
    } else {
      positional.push_back(a);
      continue;
    }
    if (auto eq = a.find('='); eq != std::string::npos)
      *target = a.substr(eq + 1);
    else if (i + 1 < argc)
      *target = argv[++i];
    else
      return UsageError(kName, a + " needs a value");
  }
  if (positional.size() != 1) return UsageError(kName, "needs one ADDRESS");
  for (const auto& r : resolve)
    if (std::count(r.begin(), r.end(), ':') < 2)
      return UsageError(kName, "--resolve needs HOST:PORT:ADDRESS");
  if (hasSave != hasTo) return UsageError(kName, "--save INDEX and --to FILE go together");
  std::size_t index = 0;
  if (hasSave) {
    auto r = std::from_chars(save.data(), save.data() + save.size(), index);
    if (r.ec != std::errc() || r.ptr != save.data() + save.size() || index == 0)
      return UsageError(kName, "--save needs a variant's INDEX (from 1)");
    std::error_code ec;
    if (to.empty() || std::filesystem::exists(to, ec)) return UsageError(kName, "the file exists: " + to);
  }

  streams::FetchContext context;
  context.http.resolve = resolve;
  auto variants = streams::LoadStream(positional[0], context);
  if (!variants) return Failure(kName, variants.error());

  if (hasSave) {
    if (index > variants->size())
      return UsageError(kName,
                        "no variant " + save + " (the stream has " + std::to_string(variants->size()) + ")");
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
