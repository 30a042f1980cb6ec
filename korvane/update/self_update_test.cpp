/*
 * Drives SelfUpdate end to end against a FakeHost that finishes every download and fetch before
 * returning, so a single timer firing carries an attempt as far as it can go. Each test starts
 * with a store whose running version is 70003, a two-member zip built in a temporary folder, and a
 * signature made with a fresh test key pair; Page announces 70004 with the zip's real size.
 * Results are read from the host's recorded calls, the store's values and the files left in the
 * folder.
 */
#include "korvane/update/self_update.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "common/files.h"
#include "korvane/update/update_test_support.h"
#include "tests/support/test_folder.h"

namespace korvane::update {
namespace {

// A fixed clock, so stamps such as kNow - 30 and kNow + 28800 can be compared exactly.
constexpr std::int64_t kNow = 3'900'000'000;

// Answers at once: downloads copy `archive` from the offset, fetches return `signature`.
class FakeHost : public UpdateHost {
 public:
  explicit FakeHost(UserStore& store) : store_(store) {}
  std::int64_t Now() override { return kNow; }
  int DrawPercent() override { return draw; }
  bool Ask(const UpdateBox& box, bool question) override {
    (question ? questions : messages).push_back(box);
    return ok;
  }
  void OpenAddress(const std::string& a) override { opened.push_back(a); }
  void StartUpdateTimer(int ms) override { timer = ms; }
  void StopUpdateTimer() override { timer = 0; }
  // Keeps the file's bytes up to offset, appends the archive from offset on, records the new size
  // in "uverbsz" as the host contract asks, and reports 255 at once.
  void StartDownload(const std::string& file, const std::string&, std::int64_t offset, std::int64_t,
                     std::function<void(int)> done) override {
    downloads.push_back(offset);
    std::string content = offset ? ReadWholeFile(file).value_or("") : "";
    content += archive.substr(static_cast<std::size_t>(offset));
    WriteFileAtomic(file, content);
    WriteRegistryValue(store_, "uverbsz", std::to_string(content.size()));
    done(255);
  }
  // Returns the same signature for any address and records the address for the checks.
  void Fetch(const std::string& address, std::size_t,
             std::function<void(std::optional<std::string>)> done) override {
    fetched.push_back(address);
    done(signature);
  }
  bool StartUpdater(const std::string& path) override {
    started.push_back(path);
    return starts;
  }
  std::string CurrentPageAddress() override { return "http://page.test/now"; }
  void CloseProgram() override { closed = true; }

  int draw = 1;
  bool ok = true, starts = true, closed = false;
  int timer = 0;
  std::string archive;
  std::optional<std::string> signature;
  std::vector<UpdateBox> messages, questions;
  std::vector<std::string> opened, fetched, started;
  std::vector<std::int64_t> downloads;

 private:
  UserStore& store_;
};

class SelfUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteRegistryValue(store, "ver", "70003");
    // Two members, so UnpackUpdate can report 2 and the install reaches its question.
    ASSERT_TRUE(testing::MakeZip(dir / "built.zip", {{"update.exe", "run me"}, {"update.ini", "[x]"}}));
    host.archive = *ReadWholeFile(dir / "built.zip");
    // Signed with keys, whose public half the tests pass as keyText.
    host.signature = keys.Sign(host.archive);
  }
  SettingsPage Page(std::string version = "70004") {
    SettingsPage p;
    p.archiveAddress = "http://maker.test/u.zip";
    p.version = std::move(version);
    // The real size, so "uverfsz" matches the downloaded bytes and the archive counts as complete.
    p.archiveSize = std::to_string(host.archive.size());
    return p;
  }
  // The page arrives and the update timer fires once.
  void Attempt(SelfUpdate& update, const SettingsPage& page) {
    update.PageLoaded(page);
    if (host.timer) update.UpdateTimerFired();
  }
  std::string Stored(const char* name) { return ReadRegistryValue(store, name); }

  TestFolder dir;
  UserStore store{dir / "user.ini"};
  FakeHost host{store};
  testing::KeyPair keys;
};

TEST_F(SelfUpdateTest, AnUpdaterThatCannotStartIsAnInstallFailure) {
  host.starts = false;
  SelfUpdate update(store, {dir.Path()}, keys.PublicHex(), host);
  Attempt(update, Page());
  // One download from offset 0, then a fetch of the completed archive's signature.
  EXPECT_EQ(host.downloads, std::vector<std::int64_t>{0});
  EXPECT_EQ(host.fetched, std::vector<std::string>{"http://maker.test/u.zip.sig"});
  ASSERT_EQ(host.started.size(), 1u);
  EXPECT_EQ(host.started[0], dir / "update");
  EXPECT_EQ(update.Outcome(), UpdateOutcome::Failed);
  EXPECT_EQ(host.timer, 0);
  EXPECT_FALSE(host.closed);
  // The failed start backdates the stamp by 30 like every Fail, "tmpurl" was written before the
  // start, and "uexe" holds 6, the updater's size after unpacking.
  EXPECT_EQ(Stored("upross"), std::to_string(kNow - 30));
  EXPECT_EQ(Stored("tmpurl"), "http://page.test/now");
  EXPECT_EQ(Stored("uexe"), "6");
}

TEST_F(SelfUpdateTest, AnUnpackedUpdaterOfTheRecordedSizeGoesStraightToTheQuestion) {
  {
    SelfUpdate first(store, {dir.Path()}, keys.PublicHex(), host);
    host.ok = false;
    Attempt(first, Page());
    EXPECT_EQ(first.Outcome(), UpdateOutcome::Refused);
    // The refusal pushes the stamp 28800 seconds ahead.
    EXPECT_EQ(Stored("upross"), std::to_string(kNow + 28800));
  }
  // Resetting the stamp lets the second object pass the gap at once.
  WriteRegistryValue(store, "upross", "0");
  host.ok = true;
  host.fetched.clear();
  SelfUpdate second(store, {dir.Path()}, keys.PublicHex(), host);
  Attempt(second, Page());
  EXPECT_TRUE(host.fetched.empty());  // neither verified nor unpacked again
  // The complete archive already on disk is not downloaded again.
  EXPECT_EQ(host.downloads.size(), 1u);
  EXPECT_EQ(host.questions.size(), 2u);
  // The question's line marks become CR LF.
  EXPECT_EQ(host.questions[1].text, "Загружено обнвление Korvane\r\nХотите устанвить его прямо сейчас");
  EXPECT_EQ(host.questions[1].caption, "Информация");
  EXPECT_EQ(second.Outcome(), UpdateOutcome::Started);
  EXPECT_TRUE(host.closed);
}

TEST_F(SelfUpdateTest, TheKeyDecidesWhetherTheArchiveIsTrusted) {
  testing::KeyPair other;
  for (const std::string& key : {other.PublicHex(), std::string("not a key"), std::string()}) {
    SelfUpdate update(store, {dir.Path()}, key, host);
    // The stamp is reset on every round, because each refused archive sets it 28800 seconds ahead.
    WriteRegistryValue(store, "upross", "0");
    Attempt(update, Page());
    EXPECT_EQ(update.Outcome(), UpdateOutcome::Failed) << key;
    // A refused archive is deleted and nothing is unpacked.
    EXPECT_FALSE(std::filesystem::exists(dir / "update.zip"));
    EXPECT_FALSE(std::filesystem::exists(dir / "update"));
    EXPECT_EQ(Stored("upross"), std::to_string(kNow + 28800));
  }
  EXPECT_TRUE(host.started.empty());
}

TEST_F(SelfUpdateTest, NonNumericOrSameVersionPagesAreNoUpdate) {
  // The empty text, the sign, the letter and the leading space fail AllDigits; the 20-digit value
  // passes it but overflows in Number; 70003 equals the running version.
  for (const char* version : {"70003", "", "7000a", "-1", " 70004", "99999999999999999999"}) {
    SelfUpdate update(store, {dir.Path()}, keys.PublicHex(), host);
    update.PageLoaded(Page(version));
    EXPECT_EQ(host.timer, 0) << version;
    EXPECT_EQ(update.Outcome(), UpdateOutcome::None) << version;
  }
  SettingsPage noAddress = Page();
  noAddress.archiveAddress.clear();
  SelfUpdate update(store, {dir.Path()}, keys.PublicHex(), host);
  update.PageLoaded(noAddress);
  EXPECT_EQ(host.timer, 0);
}

TEST_F(SelfUpdateTest, PercentMessagesFollowTheDraw) {
  struct Case {
    const char* number;
    int draw;
    bool shown;
  } cases[] = {{"50", 50, true}, {"50", 51, false}, {"1", 1, true},  {"99", 99, true}, {"100", 99, true},
               {"0", 1, false},  {"-5", 1, false},  {"x", 1, false}, {"", 1, false}};
  for (const auto& c : cases) {
    host.messages.clear();
    host.opened.clear();
    host.draw = c.draw;
    SettingsPage page;
    page.message = "Hello___";
    page.caption = "Cap";
    // Entry 0 sets kind 2, and entry 2 is a web address that opens once the fake host answers OK.
    page.entries = {{0, "2"}, {1, c.number}, {2, "http://maker.test/news"}};
    SelfUpdate update(store, {dir.Path()}, keys.PublicHex(), host);
    update.PageLoaded(page);
    EXPECT_EQ(host.messages.size(), c.shown ? 1u : 0u) << c.number << " drawn " << c.draw;
    EXPECT_EQ(host.opened.size(), c.shown ? 1u : 0u);
    if (c.shown) {
      EXPECT_EQ(host.messages[0].kind, 2);
    }
  }
}

TEST_F(SelfUpdateTest, OnlyWebAddressesOfAMessageOpen) {
  for (const char* address :
       {"javascript:alert(1)", "file:///etc/passwd", "http://", "HTTPS://maker.test/x"}) {
    host.opened.clear();
    SettingsPage page;
    // 100 takes the percent branch and shows on the fixed draw of 1, so only the address check
    // decides whether anything opens.
    page.entries = {{1, "100"}, {2, address}};
    SelfUpdate update(store, {dir.Path()}, keys.PublicHex(), host);
    update.PageLoaded(page);
    // Only the upper-case HTTPS address, which has a host, opens.
    EXPECT_EQ(host.opened.size(), std::string_view(address).starts_with("HTTPS") ? 1u : 0u) << address;
  }
}

}  // namespace
}  // namespace korvane::update
