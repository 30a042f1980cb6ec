#include "korvane/links/link_store.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <memory>

namespace korvane {
namespace {

MediaLink Link(std::string title, std::string address) {
  return {title, "", address, "", "", "http://page.test/", "-", ""};
}

TEST(LinkStore, RecordsAreEightLinesAndTheIndexFollowsEveryChange) {
  LinkStore store;
  store.Append(Link("A", "http://a.test/1.mp3"));
  store.Prepend(Link("B", "http://a.test/2.mp3"));
  ASSERT_EQ(store.LineCount(), 16u);
  EXPECT_EQ(store.Field(0, LinkField::Title), "B");
  EXPECT_EQ(store.Field(1, LinkField::Address), "http://a.test/1.mp3");
  EXPECT_EQ(store.Lines()[FieldLine(1, LinkField::Address)], "http://a.test/1.mp3");

  // A line shared by both records stays indexed until its last copy goes.
  EXPECT_TRUE(store.HasLine("http://page.test/"));
  store.RemoveRecord(0);
  EXPECT_TRUE(store.HasLine("http://page.test/"));
  EXPECT_FALSE(store.HasLine("http://a.test/2.mp3"));
  store.SetField(0, LinkField::PageAddress, "http://other.test/");
  EXPECT_FALSE(store.HasLine("http://page.test/"));
  EXPECT_TRUE(store.HasLine("http://other.test/"));
  EXPECT_EQ(store.Record(0).PageAddress, "http://other.test/");

  EXPECT_EQ(store.Text().substr(0, 3), "A\r\n");
  store.AssignLines({"x", "y"});
  EXPECT_EQ(store.RecordCount(), 0u);  // a partial record is no record
  EXPECT_TRUE(store.HasLine("y"));
  EXPECT_FALSE(store.HasLine("A"));
  store.Clear();
  EXPECT_FALSE(store.HasLine("y"));
  EXPECT_THROW(store.RemoveRecord(0), std::out_of_range);
}

// Each store keeps its own index: a copy or a moved-to store answers from its lines alone,
// whatever later happens to the store it came from.
TEST(LinkStore, CopiesAndMovesCarryTheirOwnIndex) {
  auto copy = std::make_unique<LinkStore>();
  copy->Append(Link("A", "http://a.test/1.mp3"));
  LinkStore original = *copy;
  copy.reset();
  EXPECT_TRUE(original.HasLine("http://a.test/1.mp3"));
  LinkStore moved = std::move(original);
  EXPECT_TRUE(moved.HasLine("A"));
  EXPECT_FALSE(original.HasLine("A"));  // NOLINT(bugprone-use-after-move): left empty
  original = moved;
  moved.SetField(0, LinkField::Title, "B");
  EXPECT_TRUE(original.HasLine("A"));
  EXPECT_FALSE(original.HasLine("B"));
  EXPECT_TRUE(moved.HasLine("B"));
}

// The digest is read line by line; it must be the hash of the whole text, so stores with the
// same text (however they were built) agree and any other text differs.
TEST(LinkStore, TextDigestIsTheHashOfTheWholeText) {
  const auto wholeTextDigest = [](const LinkStore& store) {
    const std::string text = store.Text();
    std::array<unsigned char, 32> bytes{};
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), bytes.data());
    return StoreDigest(bytes);
  };
  LinkStore built, assigned, moved;
  EXPECT_EQ(built.TextDigest(), StoreDigest{}) << "the default is the empty store's";
  EXPECT_EQ(built.TextDigest(), wholeTextDigest(built));
  built.Append(Link("A", "http://a.test/1.mp3"));
  built.Append(Link("B\r\nC", "http://a.test/2.mp3"));
  assigned.AssignLines(std::vector<std::string>(built.Lines().begin(), built.Lines().end()));
  EXPECT_EQ(built.TextDigest(), wholeTextDigest(built));
  EXPECT_EQ(assigned.TextDigest(), built.TextDigest());
  moved.AssignLines({"A\r\n", ""});  // lines holding line breaks: still the text's hash
  EXPECT_EQ(moved.TextDigest(), wholeTextDigest(moved));
  assigned.SetField(1, LinkField::Size, "1");
  EXPECT_NE(assigned.TextDigest(), built.TextDigest());
}

TEST(LinkStore, StandsAsLinesMatchesWholeLinesOnly) {
  LinkStore store;
  store.Append(Link("Clip", "http://a.test/clip.flv"));
  EXPECT_TRUE(store.StandsAsLines("Clip"));
  EXPECT_FALSE(store.StandsAsLines("Cli"));
  EXPECT_FALSE(store.StandsAsLines("http://a.test/clip"));
  EXPECT_TRUE(store.StandsAsLines("Clip\r\n"));  // "" follows as the empty Info line
  EXPECT_TRUE(store.StandsAsLines("\r\nhttp://a.test/clip.flv"));
}

TEST(UniqueTitle, Cases) {
  LinkStore store;
  EXPECT_EQ(UniqueTitle("Clip", store), "Clip");  // empty store
  store.Append(Link("Clip", "http://a.test/1"));
  store.Append(Link("Clip (2)", "http://a.test/2"));
  store.Append(Link("Song", "Other (2)"));
  struct Case {
    std::string title, want;
  };
  for (const auto& c : std::vector<Case>{{"Clip", "Clip (3)"},
                                         {"Song", "Song (2)"},
                                         {"New", "New"},
                                         {"http://a.test/1", "http://a.test/1 (2)"},  // any line counts
                                         {"clip", "clip"}})                           // case matters
    EXPECT_EQ(UniqueTitle(c.title, store), c.want) << c.title;
}

}  // namespace
}  // namespace korvane
