/*
 * Wires one page's analysis to the seams it is handed: the constructor moves the page texts, clock
 * and secondary browser into the session, and then builds the link list and the analysis over
 * them. Open and KeepFilesIn are thin setters that write one value into two analysis fields at
 * once.
 */
#include "korvane/analysis/page_session.h"

#include <utility>

namespace korvane {

// Members are built in declaration order, not list order. texts_, clock_ and secondary_ are
// declared before analysis_, so they are already filled when they are dereferenced for it. When
// options.services is null, the built-in tables are used.
PageSession::PageSession(std::unique_ptr<PageTexts> texts, std::unique_ptr<Timers> clock,
                         std::unique_ptr<SecondaryDocuments> secondary, LinkListView& pane, Options options)
    : generation_(options.firstGeneration),
      texts_(std::move(texts)),
      clock_(std::move(clock)),
      secondary_(std::move(secondary)),
      links_(cache_, generation_, pane),
      analysis_(options.services ? *options.services : BuiltInServiceTables(), links_, *texts_, *clock_,
                *secondary_, pane) {}

// silentPane_ is the first member declared, so it is fully built before links_ and analysis_ bind
// to it.
PageSession::PageSession(std::unique_ptr<PageTexts> texts, std::unique_ptr<Timers> clock,
                         std::unique_ptr<SecondaryDocuments> secondary, Options options)
    : PageSession(std::move(texts), std::move(clock), std::move(secondary), silentPane_, options) {}

void PageSession::Open(const std::string& address) {
  analysis_.CurrentPageAddress = address;
  analysis_.CommandStateAddress = address;
}

void PageSession::KeepFilesIn(const std::string& folder) {
  analysis_.ProgramFolder = folder;
  analysis_.StateFolder = folder;
}

}  // namespace korvane
