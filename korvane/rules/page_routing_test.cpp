/*
 * Table tests of the two routing decisions, with each row's name added to its failure message.
 */
#include "korvane/rules/page_routing.h"

#include <gtest/gtest.h>

namespace korvane::rules {
namespace {

// A page without a web scheme, an empty one included, is not handled, whatever the location.
TEST(PageRouting, CommandStateChange) {
  const struct {
    const char* name;
    const char* current;
    const char* location;
    CommandStateStep step;
  } cases[] = {
      {"http page adopts an http location", "http://a.test/", "http://a.test/b", {true, true}},
      {"https location is not adopted", "http://a.test/", "https://a.test/", {true, false}},
      {"https page counts", "https://a.test/", "http://b.test/", {true, true}},
      {"blank page ignores the change", "about:blank", "http://a.test/", {false, false}},
      {"no page yet", "", "http://a.test/", {false, false}},
      {"local file", "file:///tmp/a.htm", "file:///tmp/a.htm", {false, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(CommandStateChange(c.current, c.location), c.step) << c.name;
}

// The address test ignores letter case and a query, as "master.M3U8?x=1" shows; the kind alone
// also routes a manifest.
TEST(PageRouting, SniffedReports) {
  const struct {
    const char* name;
    const char* address;
    const char* kind;
    bool segment;
    SniffedRoute route;
  } cases[] = {
      {"manifest by address", "http://a.test/v/master.M3U8?x=1", "", false, SniffedRoute::Streams},
      {"dash manifest by address", "http://a.test/v.mpd", "", false, SniffedRoute::Streams},
      {"manifest by kind", "http://a.test/play?id=1", "m3u8", false, SniffedRoute::Streams},
      {"dash manifest by kind", "http://a.test/play?id=1", "mpd", false, SniffedRoute::Streams},
      {"a manifest wins over a segment", "http://a.test/v.m3u8", "", true, SniffedRoute::Streams},
      {"a known stream's segment", "http://a.test/seg1.ts", "ts", true, SniffedRoute::Nowhere},
      {"media", "http://a.test/song.mp3", "mp3", false, SniffedRoute::List},
  };
  for (const auto& c : cases) EXPECT_EQ(RouteSniffed(c.address, c.kind, c.segment), c.route) << c.name;
}

}  // namespace
}  // namespace korvane::rules
