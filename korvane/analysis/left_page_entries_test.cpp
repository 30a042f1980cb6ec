/*
 * Runs DropEntriesOfLeftPage over the built-in service tables with stores whose entries carry
 * given page addresses, and checks how many entries remain.
 */
#include "korvane/analysis/left_page_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

TEST(DropEntriesOfLeftPage, KeptOnTheSamePageOrWhenTheLeftPagesServiceKeepsThem) {
  struct Case {
    const char* name;
    std::vector<std::string> entryPages;  // first entry first
    std::string currentPage;
    std::size_t left;
  };
  // These cases rest on the built-in tables. An entry from a left vimeo.com page stays, while one
  // from vkontakte.ru is dropped. A later entry matching the current page cannot save a list whose
  // first entry comes from a left page.
  const std::vector<Case> cases = {
      {"empty list", {}, "http://www.site.test/", 0},
      {"same page", {"http://www.site.test/a", "http://other.test/"}, "http://www.site.test/a", 2},
      {"left page", {"http://www.site.test/a", "http://www.site.test/a"}, "http://www.site.test/b", 0},
      {"left Vimeo page", {"http://vimeo.com/1234"}, "http://www.site.test/b", 1},
      {"only the first entry's page counts",
       {"http://www.site.test/a", "http://vimeo.com/1"},
       "http://vimeo.com/1",
       0},
      {"left page of a service that does not keep them",
       {"http://vkontakte.ru/video1_2"},
       "http://vimeo.com/1",
       0},
  };
  for (const Case& c : cases) {
    LinkStore store;
    for (const std::string& page : c.entryPages) {
      MediaLink link;
      // Every entry shares one media address, so only the page address differs between cases.
      link.Address = "http://media.test/a.flv";
      link.PageAddress = page;
      store.Append(link);
    }
    DropEntriesOfLeftPage(BuiltInServiceTables(), store, c.currentPage);
    EXPECT_EQ(store.RecordCount(), c.left) << c.name;
  }
}

}  // namespace
}  // namespace korvane
