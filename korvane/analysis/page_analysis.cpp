#include "korvane/analysis/page_analysis.h"

#include <algorithm>
#include <exception>

#include "common/text.h"
#include "korvane/analysis/extractors/sniffed_media.h"

namespace korvane {

namespace {

LinkListView& NoPane() {
  static LinkListView none;
  return none;
}

// An error inside an event handler ends that handler quietly, keeping whatever it had done, as
// the program's one application-wide handler does.
template <typename Fn>
void Quietly(Fn&& fn) {
  try {
    fn();
  } catch (...) {
  }
}

constexpr int kSetTmrCodeIntervalMs = 2000;
constexpr std::size_t kBadBrowserDivLimit = 101;  // DIVs 0..100 are looked at

}  // namespace

PageAnalysis::PageAnalysis(const ServiceTables& services, LinkList& links, PageTexts& page, Timers& timers,
                           SecondaryDocuments& secondary)
    : PageAnalysis(services, links, page, timers, secondary, NoPane()) {}

PageAnalysis::PageAnalysis(const ServiceTables& services, LinkList& links, PageTexts& page, Timers& timers,
                           SecondaryDocuments& secondary, LinkListView& pane)
    : services_(services), links_(links), page_(page), timers_(timers), secondary_(secondary), pane_(pane) {}

// ---- entry points ----
// What the window calls, on the UI thread:
//   DocumentComplete (top level)  SetTmrCode, the outdated-browser clean-up, isComplete
//   TitleChanged                  the outdated-browser clean-up
//   CommandStateChanged           SetTmrCodeTmr, for http:// pages only
//   DownloadComplete              SetTmrCodeTmr
//   Refresh ("Обновить")          isComplete, forget the last text and snapshot, SetTmrCode
//   TimerFired                    SetTmrCode, the sniffed media, or the service timer's run;
//                                 every timer is one-shot
//   SecondaryDocumentComplete     the reader of the requested document

void PageAnalysis::DocumentComplete(bool topLevel) {
  if (!topLevel) return;
  Quietly([&] {
    SetTmrCode(CurrentPageAddress);
    HideBadBrowserOnce();
    isComplete();
  });
}

void PageAnalysis::TitleChanged() {
  Quietly([&] { HideBadBrowserOnce(); });
}

void PageAnalysis::CommandStateChanged() {
  if (CurrentPageAddress.starts_with("http://")) timers_.Start("SetTmrCodeTmr", kSetTmrCodeIntervalMs);
}

void PageAnalysis::DownloadComplete() { timers_.Start("SetTmrCodeTmr", kSetTmrCodeIntervalMs); }

void PageAnalysis::Refresh() {
  Quietly([&] {
    isComplete();
    LastPageText.clear();
    links_.ProbedSnapshot.clear();
    SetTmrCode(CurrentPageAddress);
  });
}

void PageAnalysis::TimerFired(std::string_view name) {
  // Every site timer is one-shot.
  timers_.Stop(name);
  Quietly([&] {
    if (name == "SetTmrCodeTmr") {
      SetTmrCode(CurrentPageAddress);
    } else if (name == "MVTmr") {
      HandleSniffedMedia(*this);
    } else if (const Service* service = ServiceOfTimer(name)) {
      RunServiceTimer(*service);
    }
  });
}

void PageAnalysis::SecondaryDocumentComplete(const SecondaryDocument& document, const std::string& text) {
  Quietly([&] {
    if (document.read) document.read(*this, text);
  });
}

// ---- choosers ----

void PageAnalysis::SetTmrCode(const std::string& address) {
  for (const Service* service : services_.siteTimers) {
    const ServiceTimer& timer = service->timer;
    const bool starts = timer.startsOn ? timer.startsOn(address) : SiteMatches(service->label, address);
    if (starts) return timers_.Start(timer.name, timer.intervalMs);
  }

  // No service of ours: drop what another page left in the list.
  links_.DropOtherPagesLinksKeepingPreviousState(address);
}

void PageAnalysis::isComplete() {
  for (const Service* service : services_.documentWalkers) {
    if (!SiteMatches(service->label, CurrentPageAddress)) continue;
    switch (service->onComplete) {
      case OnComplete::Walk:
        if (service->walk) service->walk(*this);
        break;
      case OnComplete::Analyse:
        Upd({});
        break;
      case OnComplete::StartTimer:
        timers_.Start(service->timer.name, service->timer.intervalMs);
        break;
    }
    return;
  }
  timers_.Start("SetTmrCodeTmr", kSetTmrCodeIntervalMs);
}

// ---- analysis ----

void PageAnalysis::Upd(std::string text) {
  if (text.empty()) text = page_.BodyMarkup();
  if (text == LastPageText) return;
  LastPageText = text;
  links_.DropOtherPagesLinks(CurrentPageAddress);
  SetID(text);
  links_.RefreshAfterAnalysis();
}

// The services' timers: those SetTmrCode starts, then those a completed page starts.
const Service* PageAnalysis::ServiceOfTimer(std::string_view name) const {
  for (const auto& table : {services_.siteTimers, services_.documentWalkers})
    for (const Service* service : table)
      if (!service->timer.name.empty() && service->timer.name == name) return service;
  return nullptr;
}

void PageAnalysis::RunServiceTimer(const Service& service) {
  const ServiceTimer& timer = service.timer;
  switch (timer.runs) {
    case TimerRuns::Analysis: {
      // Rutube moves on inside its own script navigation: once the browser stands elsewhere than
      // the command-state handler last saw, the pane's position belongs to another page.
      const bool keepScroll =
          timer.scroll == PaneScroll::Keep ||
          (timer.scroll == PaneScroll::KeepWhileBrowserStays && CurrentPageAddress == CommandStateAddress);
      if (keepScroll) pane_.SavePaneScroll();
      Upd(Text(timer.reads));
      if (keepScroll) pane_.RestorePaneScroll();
      break;
    }
    case TimerRuns::OwnRow:
      if (timer.ownRow) RunOwnRow(*timer.ownRow, timer.reads);
      break;
    case TimerRuns::Walk:
      if (service.walk) service.walk(*this);
      RefreshList();
      break;
  }
}

// Unlike Upd, the row runs on every firing, changed text or not.
void PageAnalysis::RunOwnRow(const MarkerRow& row, PageText reads) {
  links_.DropOtherPagesLinks(CurrentPageAddress);
  const std::string text = Text(reads);
  if (row.recognises && row.recognises(*this, text)) ExtractWithRow(row, text);
  links_.RefreshAfterAnalysis();
}

std::string PageAnalysis::Text(PageText which) {
  switch (which) {
    case PageText::DocumentSource:
      return page_.DocumentSource();
    case PageText::FramesSource:
      return page_.FramesSource();
    case PageText::BodyMarkup:
      break;
  }
  return page_.BodyMarkup();
}

void PageAnalysis::SetID(std::string_view text) {
  try {
    for (const MarkerRow* row : services_.markerRows)
      if (row->recognises && row->recognises(*this, text)) return ExtractWithRow(*row, text);
  } catch (...) {
    // A page the extractor cannot read ends the analysis; what it added stays.
  }
}

void PageAnalysis::ExtractWithRow(const MarkerRow& row, std::string_view text) {
  if (!row.addsToListed) links_.PageLinks.Clear();
  if (row.extract) row.extract(*this, text);
}

bool PageAnalysis::HideBadBrowser() {
  const auto ids = page_.DivIds();
  const std::size_t count = std::min(ids.size(), kBadBrowserDivLimit);
  bool hidden = false;
  for (std::size_t i = 0; i < count; ++i)
    if (ids[i] == "bad_browser" && page_.HideDiv(i)) hidden = true;
  return hidden;
}

void PageAnalysis::HideBadBrowserOnce() {
  if (PageOfServiceWith(services_, &Service::hidesOutdatedBrowserNotice, CurrentPageAddress) &&
      BadBrowserPage != CurrentPageAddress && HideBadBrowser())
    BadBrowserPage = CurrentPageAddress;
}

// ---- what extractors use ----

void PageAnalysis::Add(std::string_view title, std::string_view info, std::string_view address,
                       std::string_view duration, std::string_view size, std::string_view altAddress,
                       std::string_view kind, bool append) {
  links_.AddMediaLink(title, info, address, duration, size, CurrentPageAddress, altAddress, kind, append);
}

void PageAnalysis::RefreshList() { links_.RefreshInCurrentState(); }

void PageAnalysis::MarkAndRefresh() { links_.MarkAndRefresh(); }

void PageAnalysis::Seed(std::string_view address, std::string_view size, std::string_view kind) {
  links_.Cache().Seed(address, size, kind);
}

}  // namespace korvane
