/*
 * Pins every setting to its section, key and default. Each reader runs on a fresh file without the
 * key, then again after a raw WriteString of a stored value. Each writer is checked by reading
 * back the raw text it left under the reader's key. Readers are wrapped to return text, so one
 * table covers bools, integers and strings.
 */
#include "korvane/rules/browser_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/ini_file.h"
#include "tests/support/test_folder.h"

namespace korvane::rules {
namespace {

// Bools render as "true" or "false", so table cells compare as plain text.
std::string Text(bool b) { return b ? "true" : "false"; }
std::string Text(std::int64_t n) { return std::to_string(n); }

// Each setting's place in FINI.ini, what it reads as in a file without it, and what a stored
// value reads as: the file is shared with the original program and hand editing, so these
// names and defaults never change.
TEST(BrowserSettings, EachReaderHasItsKeyAndDefault) {
  using Reader = std::function<std::string(const IniFile&)>;
  const struct {
    const char* section;
    const char* key;
    const char* missing;  // what the reader gives while the key is missing
    const char* stored;
    const char* read;  // what it gives for the stored value
    Reader reader;
  } cases[] = {
      {"mm", "mm2b", "true", "0", "false", [](auto& i) { return Text(RemoveIdentical(i)); }},
      {"mm", "mm33b", "true", "0", "false", [](auto& i) { return Text(IdentityBySizeAndKind(i)); }},
      {"mm", "wlps", "false", "1", "true", [](auto& i) { return Text(PaneOnRight(i)); }},
      {"mm", "mmdmlb", "true", "0", "false", [](auto& i) { return Text(UseDramlet(i)); }},
      {"mm", "homepage", "http://vkontakte.ru", "ya.ru", "ya.ru",
       [](auto& i) { return StoredSearchPages(i).home; }},
      {"mm", "vkvd", "http://vkontakte.ru/gsearch.php?section=video", "v.test", "v.test",
       [](auto& i) { return StoredSearchPages(i).video; }},
      {"mm", "vkad", "http://vkontakte.ru/gsearch.php?section=audio", "a.test", "a.test",
       [](auto& i) { return StoredSearchPages(i).audio; }},
      {"vkmlFm", "ms", "0", "4", "4", [](auto& i) { return Text(StoredServiceTag(i)); }},
      {"Form", "Width", "840", "1000", "1000", [](auto& i) { return Text(std::int64_t{WindowWidth(i)}); }},
      {"Form", "Height", "630", "700", "700", [](auto& i) { return Text(std::int64_t{WindowHeight(i)}); }},
      {"Form", "Max", "false", "1", "true", [](auto& i) { return Text(WindowMaximised(i)); }},
      {"Form", "translate", "0", "655361", "655361", [](auto& i) { return Text(CaptureOwner(i)); }},
      {"Options", "sniff", "false", "1", "true", [](auto& i) { return Text(WatchRequestsOnly(i)); }},
      {"Options", "dfolder", "", "/srv/dl", "/srv/dl", [](auto& i) { return ChosenDownloadFolder(i); }},
      {"upd", "site", "https://www.halvenor.example", "http://127.0.0.1:8080/", "http://127.0.0.1:8080/",
       [](auto& i) { return UpdateSite(i); }},
      {"upd", "key", DefaultUpdateKey.data(), "", "", [](auto& i) { return UpdateKey(i); }},
  };
  for (const auto& c : cases) {
    // A new folder for each row means every reader first sees a file with no keys at all.
    TestFolder dir;
    IniFile ini(dir / "FINI.ini");
    EXPECT_EQ(c.reader(ini), c.missing) << c.key;
    // The value goes in as raw text, so rows storing "0" or "1" check how the boolean readers
    // parse it.
    ASSERT_TRUE(ini.WriteString(c.section, c.key, c.stored));
    EXPECT_EQ(c.reader(ini), c.read) << c.key;
  }
}

TEST(BrowserSettings, WritersStoreUnderTheReadersKeys) {
  TestFolder dir;
  // One file collects all the writes, so the combined reads at the end see every writer's result.
  IniFile ini(dir / "FINI.ini");
  const struct {
    std::function<bool(IniFile&)> write;
    const char* section;
    const char* key;
    const char* stored;
  } cases[] = {
      {[](auto& i) { return SetRemoveIdentical(i, false); }, "mm", "mm2b", "0"},
      {[](auto& i) { return SetPaneOnRight(i, true); }, "mm", "wlps", "1"},
      {[](auto& i) { return StoreSearchPages(i, {"h.test", "v.test", "a.test"}); }, "mm", "vkad", "a.test"},
      {[](auto& i) { return StoreServiceTag(i, 3); }, "vkmlFm", "ms", "3"},
      {[](auto& i) { return SetWindowMaximised(i, true); }, "Form", "Max", "1"},
      {[](auto& i) { return SetWindowSize(i, 900, 640, 120); }, "Form", "Panel", "120"},
      {[](auto& i) { return SetCaptureOwner(i, 77); }, "Form", "translate", "77"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(c.write(ini)) << c.key;
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<none>"), c.stored) << c.key;
  }
  // StoreSearchPages wrote three keys but the table checked only vkad, so all three are read back
  // here.
  EXPECT_EQ(StoredSearchPages(ini), (SearchPages{"h.test", "v.test", "a.test"}));
  // SetWindowSize's width and height come back through the readers, while Panel is checked only in
  // the table.
  EXPECT_EQ(WindowWidth(ini), 900);
  EXPECT_EQ(WindowHeight(ini), 640);
}

}  // namespace
}  // namespace korvane::rules
