/*
 * Tests Channel One's feed request and feed reading. The walk URL-decodes the player's file=
 * value, requests it as the service's first secondary document, and sets XmlRequestPage to the
 * page; when no file is named, neither happens. The reader is then given feed text after
 * XmlRequestPage is set the same way, and it adds one entry and one seed per item. The last test
 * gives it malformed feeds and only checks that the walk stops with at most one entry.
 */
#include <gtest/gtest.h>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service ChannelOneService;

namespace {

using testing::Entry;
using testing::RecordedRequest;
using testing::TestPage;

constexpr const char* kPage = "http://www.1tv.ru/news/world/1001";

TEST(ChannelOne, RequestsTheFeedThePlayerNames) {
  struct Case {
    const char* name;
    std::string source;
    std::vector<RecordedRequest> requests;
  };
  const std::vector<Case> cases = {
      {"encoded feed",
       "<script>so = new "
       "SWFObject('/player.swf?file=http%3A%2F%2Fwww.1tv.ru%2Frss%2F1001.xml','p');</script>",
       {{ChannelOneService.documents[0], "http://www.1tv.ru/rss/1001.xml"}}},
      {"no feed", "<script>so = new SWFObject('/player.swf','p');</script>", {}},
  };
  for (const auto& c : cases) {
    TestPage p(kPage);
    p.texts.source = c.source;
    p.analysis.DocumentComplete(true);
    EXPECT_EQ(p.secondary.requests, c.requests) << c.name;
    // XmlRequestPage becomes the page address only when a request was made; in the "no feed" case
    // it stays empty.
    EXPECT_EQ(p.analysis.XmlRequestPage, c.requests.empty() ? "" : kPage) << c.name;
  }
}

// The space after </uid> matters, because the reader steps past "</uid> " to reach the next item.
std::string Item(const std::string& title, const std::string& url, const std::string& uid) {
  return "<item><title>" + title + "</title><uid>" + uid + "</uid> <media:content url=\"" + url +
         "\" type=\"video/mp4\"/></item>\n";
}

TEST(ChannelOne, OneEntryPerFeedItem) {
  struct Case {
    const char* name;
    std::string document;
    std::vector<Entry> entries;
  };
  // This is the fifth field of every entry the reader adds, since the reader always passes
  // UnknownSize.
  constexpr const char* kUnknown = "99000000000";
  // In "one item", the feed's own title comes first, so the entry takes the second <title>,
  // "Новости". In "item without media", the address is empty and the reader returns before adding
  // anything.
  const std::vector<Case> cases = {
      {"one item",
       "<rss><channel><title>Первый канал</title>" + Item("Новости", "http://v.1tv.ru/a.mp4", "1") +
           "</channel></rss>",
       {{"Новости", "", "http://v.1tv.ru/a.mp4", "", kUnknown, ""}}},
      {"item without media ends the feed",
       "<rss><channel><title>Feed</title><item><title>X</title><uid>1</uid> </item></channel></rss>",
       {}},
      {"not a feed", "<html>Ошибка</html>", {}},
  };
  for (const auto& c : cases) {
    TestPage p(kPage);
    // This is the same value the walk sets when it requests the feed, so the reader treats the
    // text as the document it is waiting for.
    p.analysis.XmlRequestPage = kPage;
    ChannelOneService.documents[0]->read(p.analysis, c.document);
    EXPECT_EQ(p.Entries(), c.entries) << c.name;
    // Each Add is paired with one Seed, so the seed count follows the entry count.
    EXPECT_EQ(p.Seeds().size(), c.entries.size()) << c.name;
  }
}

TEST(ChannelOne, FeedEndsOnEveryInput) {
  // Each pass moves past "</uid> " and needs a second <title> in what is left; items that never
  // close their uid end the feed instead of standing still.
  for (const std::string& document :
       {std::string("<title>Feed</title>") + Item("A", "http://v.example/a.mp4", "1") + "<uid>3",
        std::string(
            "<title>Feed</title><title>A</title><uid>1<media:content url=\"http://v.example/a.mp4\"/>"),
        std::string("<uid><uid><uid>")}) {
    TestPage p(kPage);
    p.analysis.XmlRequestPage = kPage;
    ChannelOneService.documents[0]->read(p.analysis, document);
    // This is an upper bound and not an exact count, because the three documents end after a
    // different number of items.
    EXPECT_LE(p.Entries().size(), 1u) << document;
  }
}

}  // namespace
}  // namespace korvane
