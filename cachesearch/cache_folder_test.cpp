/*
 * Checks WindowsCacheFolder against a table of kinds, programs and system versions, then checks
 * CacheFolder and BrowserNamesOf on a hand-built Environment.
 */
#include "cachesearch/cache_folder.h"

#include <gtest/gtest.h>

namespace cachesearch {
namespace {

TEST(WindowsCacheFolder, Table) {
  const std::string lad = "C:\\Users\\ann\\AppData\\Local";
  const std::string xp = "C:\\Documents and Settings\\ann\\Local Settings\\Application Data";
  // Each case gives the inputs and the exact path expected; an empty want marks an unknown kind.
  const struct {
    int kind;
    CacheProgram program;
    int major;
    std::string localAppData, want;
  } cases[] = {
      {0, CacheProgram::Korvane, 6, lad, lad + "\\Microsoft\\Windows\\Temporary Internet Files"},
      {0, CacheProgram::Vantrel, 6, lad, lad + "\\Microsoft\\Windows\\Temporary Internet Files\\Content.IE5"},
      // Other versions: beside LocalAppData, not inside it.
      {0, CacheProgram::Korvane, 5, xp,
       "C:\\Documents and Settings\\ann\\Local Settings\\Temporary Internet Files"},
      {0, CacheProgram::Vantrel, 5, xp,
       "C:\\Documents and Settings\\ann\\Local Settings\\Temporary Internet Files\\Content.IE5"},
      {0, CacheProgram::Korvane, 5, "D:", "D:Temporary Internet Files"},
      {1, CacheProgram::Korvane, 5, lad, lad + "\\Opera\\Opera\\cache"},
      {1, CacheProgram::Vantrel, 6, lad, lad + "\\Opera\\Opera\\cache"},
      {2, CacheProgram::Vantrel, 10, lad, lad + "\\Mozilla\\Firefox\\Profiles"},
      {3, CacheProgram::Korvane, 6, lad, lad + "\\Google\\Chrome\\User Data\\Default\\Cache"},
      {3, CacheProgram::Vantrel, 10, lad, lad + "\\Google"},
      {4, CacheProgram::Korvane, 6, lad, ""},
      {-1, CacheProgram::Vantrel, 6, lad, ""},
  };
  // Streams the kind and the major version into the failure message, so a failing row can be told
  // apart from the others.
  for (const auto& c : cases)
    EXPECT_EQ(WindowsCacheFolder(c.kind, c.program, c.major, c.localAppData), c.want)
        << c.kind << " " << c.major;
}

// Starts with only home set, so CacheHome falls back to a .cache folder under it.
TEST(CacheFolder, ThisPlatform) {
  korvane::Environment env;
  env.home = "/home/ann";
  EXPECT_EQ(CacheFolder(1, env), "/home/ann/.cache/opera");
  EXPECT_EQ(CacheFolder(2, env), "/home/ann/.cache/mozilla/firefox");
  EXPECT_EQ(CacheFolder(3, env), "/home/ann/.cache/google-chrome");
  // Kind 0 is compared with EngineCacheFolder itself rather than a literal path.
  EXPECT_EQ(CacheFolder(0, env), korvane::EngineCacheFolder(env));
  EXPECT_EQ(CacheFolder(4, env), "");
  // Once xdgCacheHome is set, it replaces home/.cache as the base.
  env.xdgCacheHome = "/var/cache/ann";
  EXPECT_EQ(CacheFolder(3, env), "/var/cache/ann/google-chrome");
  // Pins the table's default display text exactly as stored, character for character.
  EXPECT_EQ(BrowserNamesOf(2)->vantrelDefault, std::string("Mozila Firefox"));
  EXPECT_EQ(BrowserNamesOf(4), nullptr);
}

}  // namespace
}  // namespace cachesearch
