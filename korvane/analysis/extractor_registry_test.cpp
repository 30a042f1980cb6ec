// The built-in tables hold together: whatever a table asks of a service is there, and the
// secondary documents korvane-cli reports are told apart.
#include <gtest/gtest.h>

#include <set>

#include "korvane/analysis/service.h"

namespace korvane {
namespace {

// Checks that each table entry has what its table uses: a site timer needs a timer name and either
// a startsOn condition or a label; a document walker needs a label, a timer name when completion
// starts a timer, and a walk function when completion or its timer runs the walk.
TEST(BuiltInServiceTables, EveryEntryHasWhatItsTableUses) {
  const ServiceTables& tables = BuiltInServiceTables();
  for (const Service* service : tables.siteTimers) {
    EXPECT_FALSE(service->timer.name.empty()) << service->name;
    EXPECT_TRUE(service->timer.startsOn || !service->label.empty()) << service->name;
  }
  for (const Service* service : tables.documentWalkers) {
    EXPECT_FALSE(service->label.empty()) << service->name;
    if (service->onComplete == OnComplete::StartTimer) {
      EXPECT_FALSE(service->timer.name.empty()) << service->name;
    }
    if (service->onComplete == OnComplete::Walk || service->timer.runs == TimerRuns::Walk) {
      EXPECT_TRUE(service->walk) << service->name;
    }
  }
  for (const MarkerRow* row : tables.markerRows) {
    // ASSERT stops here because the loop dereferences the row below; the message ties a null entry
    // to a row name that its service does not have.
    ASSERT_NE(row, nullptr) << "a row its service does not have";
    EXPECT_TRUE(row->recognises) << row->name;
    EXPECT_TRUE(row->extract) << row->name;
  }
  for (const Service* service : tables.titleRules) EXPECT_TRUE(service->title) << service->name;
}

// Timer names must differ, and so must the reportedTag of every secondary document. The check
// covers each service in siteTimers and documentWalkers once.
TEST(BuiltInServiceTables, TimersAndReportedDocumentsAreToldApart) {
  const ServiceTables& tables = BuiltInServiceTables();
  std::set<std::string_view> timers;
  std::set<int> reported;
  std::set<const Service*> seen;
  for (const auto& table : {tables.siteTimers, tables.documentWalkers})
    for (const Service* service : table) {
      // Rutube is in both siteTimers and documentWalkers, so skipping a service already seen keeps
      // its own timer and documents from clashing with themselves.
      if (!seen.insert(service).second) continue;
      if (!service->timer.name.empty()) {
        EXPECT_TRUE(timers.insert(service->timer.name).second) << service->timer.name;
      }
      for (const SecondaryDocument* document : service->documents) {
        EXPECT_TRUE(document->read) << document->name;
        EXPECT_TRUE(reported.insert(document->reportedTag).second) << document->name;
      }
    }
  // No service timer may be named SetTmrCodeTmr or MVTmr, since the analysis keeps those names.
  EXPECT_EQ(timers.count("SetTmrCodeTmr") + timers.count("MVTmr"), 0u) << "names the analysis keeps";
}

// The member pointer lets one case table test both flags. The last case has "vimeo" only in the
// path on another host, and it must not count as a Vimeo page.
TEST(BuiltInServiceTables, PagesOfServicesWithAFlag) {
  struct Case {
    const char* name;
    bool Service::*flag;
    std::string_view address;
    bool raised;
  };
  const Case cases[] = {
      {"Vimeo keeps a left page's entries", &Service::keepsEntriesOfLeftPage, "http://vimeo.com/1", true},
      {"VKontakte does not", &Service::keepsEntriesOfLeftPage, "http://vkontakte.ru/id1", false},
      {"VKontakte hides the notice", &Service::hidesOutdatedBrowserNotice, "http://vkontakte.ru/id1", true},
      {"Vimeo does not", &Service::hidesOutdatedBrowserNotice, "http://vimeo.com/1", false},
      {"no service", &Service::keepsEntriesOfLeftPage, "http://www.site.test/vimeo", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PageOfServiceWith(BuiltInServiceTables(), c.flag, c.address), c.raised) << c.name;
}

}  // namespace
}  // namespace korvane
