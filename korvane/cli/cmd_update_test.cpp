// korvane-cli update against the maker's site on loopback: the settings page, the archive and
// its signature served by nginx, archives and keys made at test time.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>

#include "common/user_store.h"
#include "korvane/cli/cli_test_folder.h"
#include "korvane/update/update_test_support.h"
#include "tests/support/nginx_fixture.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using update::testing::Member;

// A fixed time passed to every run through --at, so each hold and wait can be checked against
// exact offsets from it.
constexpr std::int64_t kAt = 3'900'000'000;  // a SecondsStamp; day 45138

class UpdateCliTest : public CliFolderTest {
 protected:
  // Starts nginx, makes the state folder, points the user store at dir/config and writes the
  // update site and public key into FINI.ini, in that order, since the site address comes from the
  // running server.
  void SetUp() override {
    CliFolderTest::SetUp();
    ASSERT_TRUE(server.Start()) << server.Error();
    fs::create_directory(dir / "state");
    // The child process inherits this variable, so the user.ini that Stored and Store open is the
    // one the command writes.
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    IniFile fini(dir / "state/FINI.ini");
    fini.WriteString("upd", "site", server.Url("/"));
    // Only signatures made with keys verify; the test with a stranger's key relies on this.
    fini.WriteString("upd", "key", keys.PublicHex());
  }
  // Serves the archive made of members as /u.zip with its signature (hex) as /u.zip.sig.
  std::string Serve(const std::vector<Member>& members, std::size_t padTo = 0) {
    // The archive is rebuilt on every call, so a test that spoils u.zip or its signature gets
    // fresh files on the next round.
    const std::string built = dir / "built.zip";
    EXPECT_TRUE(update::testing::MakeZip(built, members));
    std::string bytes = ReadWholeFile(built).value_or("");
    if (padTo > bytes.size()) {  // an archive comment makes the file exactly padTo bytes long
      int error = 0;
      // Flags 0 open the existing archive for change; libzip writes the comment only at zip_close,
      // which is why the file is read again afterwards.
      zip_t* z = zip_open(built.c_str(), 0, &error);
      const std::string comment(padTo - bytes.size(), 'c');
      // The cast keeps only 16 bits, so padTo may exceed the built size by at most 65535 bytes.
      zip_set_archive_comment(z, comment.data(), static_cast<zip_uint16_t>(comment.size()));
      zip_close(z);
      bytes = ReadWholeFile(built).value_or("");
    }
    server.WriteFile("u.zip", bytes);
    // The signature is made over the exact served bytes, which the caller gets back to compare
    // with the download or to spoil.
    server.WriteFile("u.zip.sig", keys.SignHex(bytes));
    return bytes;
  }
  void Page(const std::string& version, const std::string& size, const std::string& entries = {},
            const std::string& address = {}) {
    // The page carries the krvsettings marker, the archive address, version and size, a message
    // and its caption; a page without the marker makes the command fail with 3.
    server.WriteFile("krv/settings73.htm",
                     "<html><!--krvsettings--><body><div id=uurl>" +
                         (address.empty() ? server.Url("/u.zip") : address) + "</div><div id=uver>" +
                         version + "</div><div id=usiz>" + size +
                         "</div><div id=msg>Line 1___Tab\there \\ back___</div><div id=cap>News</div>" +
                         entries + "</body></html>");
  }
  // Every run gets the state folder and the fixed clock; extra arguments are appended after them.
  testing::RunResult Update(std::int64_t at, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args{"--state-dir", dir / "state", "--at", std::to_string(at)};
    args.insert(args.end(), more.begin(), more.end());
    return Cli("update", args);
  }
  std::string Stored(const char* name) {
    return ReadRegistryValue(UserStore(dir / "config/Halvenor/Korvane/user.ini"), name);
  }
  void Store(const char* name, const std::string& value) {
    UserStore store(dir / "config/Halvenor/Korvane/user.ini");
    WriteRegistryValue(store, name, value);
  }
  // The unpacked update.exe member lands here under this name.
  std::string Updater() { return dir / "state/update"; }

  testing::NginxServer server;
  update::testing::KeyPair keys;
  // The two members an archive must hold to be installed.
  const std::vector<Member> good{{"update.exe", "#!/bin/sh\nexit 0\n"}, {"update.ini", "[update]\n"}};
};

// Each round clears the old download and the hold in upross, so both versions start from the same
// state.
TEST_F(UpdateCliTest, ASignedArchiveOfAnyOtherVersionIsDownloadedUnpackedAndStarted) {
  for (const char* version : {"70004", "60000"}) {  // a lower version is an update too
    fs::remove(dir / "state/update.zip");
    Store("upross", "0");
    const std::string bytes = Serve(good);
    Page(version, std::to_string(bytes.size()));
    auto r = Update(kAt, {"--yes"});
    EXPECT_EQ(r.rc, 0) << r.err;
    // The whole sequence runs: download from offset 0, a good signature, two members unpacked, the
    // question and the start of the updater.
    EXPECT_EQ(r.out, "download\t255\t0\nverify\tok\nunpack\t2\nask\nstart\t" + Updater() + "\n");
    EXPECT_EQ(ReadWholeFile(dir / "state/update.zip"), bytes);
    EXPECT_EQ(ReadWholeFile(Updater()), "#!/bin/sh\nexit 0\n");
    // The updater is made executable, 0755, after unpacking.
    EXPECT_EQ(fs::status(Updater()).permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(ReadWholeFile(dir / "state/update.ini"), "[update]\n");
    EXPECT_EQ(Stored("ver"), "70003");
    EXPECT_EQ(Stored("uver"), version);
    EXPECT_EQ(Stored("uverbsz"), std::to_string(bytes.size()));
    // A successful start stores a stamp 30 seconds before the run, the same value the unpack and
    // address failures below store.
    EXPECT_EQ(Stored("upross"), std::to_string(kAt - 30));
  }
}

// Each case spoils one part after Serve wrote both files; the download still completes, but
// verification fails and nothing is kept.
TEST_F(UpdateCliTest, TamperedOrBadlySignedArchivesRunNothing) {
  update::testing::KeyPair stranger;
  struct Case {
    const char* what;
    std::function<void(const std::string& bytes)> spoil;
  } cases[] = {
      {"tampered", [&](const std::string& b) { server.WriteFile("u.zip", b.substr(0, b.size() - 1) + "x"); }},
      {"signed by another key",
       [&](const std::string& b) { server.WriteFile("u.zip.sig", stranger.Sign(b)); }},
      {"no signature", [&](const std::string&) { fs::remove(server.Root() + "u.zip.sig"); }},
      {"short signature",
       [&](const std::string& b) { server.WriteFile("u.zip.sig", keys.Sign(b).substr(1)); }},
  };
  for (const auto& c : cases) {
    Store("upross", "0");
    const std::string bytes = Serve(good);
    c.spoil(bytes);
    Page("70004", std::to_string(bytes.size()));
    auto r = Update(kAt, {"--yes"});
    EXPECT_EQ(r.rc, 3) << c.what;
    EXPECT_EQ(r.out, "download\t255\t0\nverify\tbad\n") << c.what;
    EXPECT_FALSE(r.err.empty());
    EXPECT_FALSE(fs::exists(dir / "state/update.zip")) << c.what;
    EXPECT_FALSE(fs::exists(Updater())) << c.what;
    // A bad signature holds further tries for eight hours: 28800 seconds past the run.
    EXPECT_EQ(Stored("upross"), std::to_string(kAt + 28800)) << c.what;
  }
}

TEST_F(UpdateCliTest, ResumesAfterARestartAndARefusalHoldsEightHours) {
  // Padding makes the size exactly 1000 so the partial file below is one byte short.
  const std::string bytes = Serve(good, 1000);
  ASSERT_EQ(bytes.size(), 1000u);
  Page("70004", "1000");
  // 999 bytes already downloaded, with the stored version and both sizes matching, make the
  // command resume at offset 999 instead of starting over.
  ASSERT_TRUE(WriteFileAtomic(dir / "state/update.zip", bytes.substr(0, 999)));
  Store("uver", "70004");
  Store("uverfsz", "1000");
  Store("uverbsz", "999");

  auto r = Update(kAt, {"--no"});
  EXPECT_EQ(r.rc, 1) << r.err;
  EXPECT_EQ(r.out, "download\t255\t999\nverify\tok\nunpack\t2\nask\n");
  EXPECT_EQ(ReadWholeFile(dir / "state/update.zip"), bytes);
  // Refusing with --no also sets the eight-hour hold.
  EXPECT_EQ(Stored("upross"), std::to_string(kAt + 28800));

  // The refusal holds across runs until eight hours have passed.
  r = Update(kAt + 3600, {"--yes"});
  EXPECT_EQ(r.rc, 1);
  // The wait is the stored stamp plus 20 minus the run's time: kAt + 28800 + 20 - (kAt + 3600) =
  // 25220 seconds.
  EXPECT_EQ(r.out, "wait\t" + std::to_string(28800 + 20 - 3600) + "\n");

  // After a complete download a restart unpacks (the updater was removed) without downloading.
  fs::remove(Updater());
  // kAt + 28820 is the first moment the wait reaches zero; the complete file is verified again and
  // unpacked with no download step.
  r = Update(kAt + 28820, {"--yes"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "verify\tok\nunpack\t2\nask\nstart\t" + Updater() + "\n");
  // With the updater and its file in place it goes straight to the question.
  Store("upross", "0");
  // With upross cleared and the updater present, neither download nor unpack is printed.
  r = Update(kAt, {"--yes"});
  EXPECT_EQ(r.out, "ask\nstart\t" + Updater() + "\n");
}

TEST_F(UpdateCliTest, ArchivesWithoutTheTwoPlainMembersAreNotInstalled) {
  // One member's name climbs out of the folder, one sets the third field, and one declares a size
  // of 256 MiB plus one byte.
  const std::vector<std::vector<Member>> archives = {
      {{"../update.exe", "escape"}, {"update.ini", "i"}},
      {{"update.exe", "/bin/sh", true}, {"update.ini", "i"}},
      {{"update.exe", "", false, (std::uint64_t{256} << 20) + 1}, {"update.ini", "i"}},
  };
  for (const auto& members : archives) {
    Store("upross", "0");
    const std::string bytes = Serve(members);
    Page("70004", std::to_string(bytes.size()));
    auto r = Update(kAt, {"--yes"});
    EXPECT_EQ(r.rc, 3) << members[0].name;
    // Signatures are good here; unpacking reports 1 instead of the good archive's 2 and stops with
    // 3.
    EXPECT_EQ(r.out, "download\t255\t0\nverify\tok\nunpack\t1\n") << members[0].name;
    EXPECT_FALSE(fs::exists(Updater()));
    EXPECT_FALSE(fs::exists(dir / "update.exe"));
    // Unlike a bad signature, these failures set no eight-hour hold.
    EXPECT_EQ(Stored("upross"), std::to_string(kAt - 30));
  }
}

TEST_F(UpdateCliTest, NumberedMessagesShowOnceADayUntilAccepted) {
  // The numbered entries carry the message number 150 as entry 1 and an address as entry 2; the
  // page version 70003 yields no download step.
  const std::string entries = "@@@0=1###@@@1=150###@@@2=http://maker.test/news###";
  Page("70003", "10", entries);
  // The page's message comes out with each inner "___" as an escaped \n, tab and backslash
  // escaped, and the final "___" dropped.
  const std::string shown = "message\t1\tNews\tLine 1\\nTab\\there \\\\ back\n";
  auto r = Update(kAt, {"--no"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out, shown);
  EXPECT_EQ(Update(kAt + 60, {"--yes"}).out, "");  // refused: not again today
  r = Update(kAt + 86400, {"--yes"});              // the next day, and accepted
  EXPECT_EQ(r.out, shown);
  // Accepting writes entry 2 to data.dat with CRLF and stores the number as MsgCode.
  EXPECT_EQ(ReadWholeFile(dir / "state/data.dat"), "http://maker.test/news\r\n");
  EXPECT_EQ(Stored("MsgCode"), "150");
  EXPECT_EQ(Update(kAt + 3 * 86400, {"--yes"}).out, "");  // accepted: never again

  // None of these numbers yields a message.
  for (const char* number : {"0", "-150", "x"}) {
    Page("70003", "10", std::string("@@@1=") + number + "###");
    EXPECT_EQ(Update(kAt + 9 * 86400, {"--yes"}).out, "") << number;
  }
}

TEST_F(UpdateCliTest, FailuresAndUsage) {
  // A non-http address fails before anything is fetched; the error names the scheme and no
  // eight-hour hold is set.
  Page("70004", "1000", "", "ftp://127.0.0.1/u.zip");
  auto r = Update(kAt, {"--yes"});
  EXPECT_EQ(r.rc, 3);
  EXPECT_EQ(r.out, "");  // nothing fetched
  EXPECT_NE(r.err.find("ftp://"), std::string::npos);
  EXPECT_EQ(Stored("upross"), std::to_string(kAt - 30));

  Page("70004", "1000");
  Store("upross", std::to_string(kAt - 5));
  r = Update(kAt);
  EXPECT_EQ(r.rc, 1);
  // Same rule as the refusal hold: kAt - 5 + 20 - kAt leaves 15 seconds.
  EXPECT_EQ(r.out, "wait\t15\n");

  fs::remove(server.Root() + "krv/settings73.htm");
  // A missing or unmarked page fails with 3, while a missing --page file, both --yes and --no, or
  // a non-numeric --at are usage errors with 2.
  EXPECT_EQ(Update(kAt).rc, 3);  // page not fetched
  Write("plain.htm", "<html>no marker</html>");
  EXPECT_EQ(Update(kAt, {"--page", dir / "plain.htm"}).rc, 3);
  EXPECT_EQ(Update(kAt, {"--page", dir / "missing.htm"}).rc, 2);
  EXPECT_EQ(Update(kAt, {"--yes", "--no"}).rc, 2);
  EXPECT_EQ(Cli("update", {"--at", "soon"}).rc, 2);
}

}  // namespace
}  // namespace korvane
