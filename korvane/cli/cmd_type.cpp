// korvane-cli type FILE...: the type sgn.txt gives each file's leading bytes (of its body, for
// a cache entry), as TYPE<TAB>FILE.
#include <cstdio>
#include <exception>
#include <string>

#include "cachesearch/signatures.h"
#include "common/paths.h"
#include "korvane/cli/command_table.h"
#include "korvane/cli/commands.h"

namespace korvane::cli {

int CmdType(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "%s\n", UsageOf("type").c_str());
    return 2;
  }
  const std::string sgn = korvane::ProgramFolder() + "sgn.txt";
  const auto loaded = cachesearch::LoadSignatureList(sgn);
  if (!loaded) {
    std::fprintf(stderr, "korvane-cli type: %s\n", loaded.error().c_str());
    return 2;
  }
  const cachesearch::SignatureList& list = *loaded;
  int rc = 0;
  for (int i = 1; i < argc; ++i) {
    try {
      std::string type = cachesearch::SniffFileType(argv[i], list, cachesearch::SignatureFlavour::Korvane);
      std::printf("%s\t%s\n", type.c_str(), argv[i]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "korvane-cli type: %s: %s\n", argv[i], e.what());
      rc = 2;
    }
  }
  return rc;
}

}  // namespace korvane::cli
