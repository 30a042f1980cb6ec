#include "korvane/analysis/page_analysis.h"

#include <algorithm>
#include <exception>

#include "common/text.h"
#include "korvane/analysis/extractors.h"
#include "korvane/analysis/service_hosts.h"

namespace korvane {

namespace {

LinkListView& NoPane() {
  static LinkListView none;
  return none;
}

// An address on a service's web host, with or without the "www." its pages are also served on.
bool OnWebHost(std::string_view address, std::string_view host) {
  for (std::string_view scheme : {"http://", "http://www."}) {
    if (address.starts_with(scheme) && address.substr(scheme.size()).starts_with(host)) return true;
  }
  return false;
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

struct SiteTimer {
  std::string_view label;
  std::string_view timer;
  int intervalMs;
};

// isComplete: the first label that matches the page address decides.
enum class ServiceAction { Extractor, AnalyseBody, StartFacebookTimer, StartWeboramaTimer };
struct ServiceChoice {
  std::string_view label;
  ServiceAction action;
};
constexpr ServiceChoice kServiceOrder[] = {
    {"kino-live", ServiceAction::Extractor},
    {"1tv", ServiceAction::Extractor},
    {"twitvid", ServiceAction::AnalyseBody},
    {"molodejj", ServiceAction::Extractor},
    {"visualrian", ServiceAction::Extractor},
    {"24video", ServiceAction::Extractor},
    {"russia", ServiceAction::Extractor},
    {"rambler", ServiceAction::Extractor},
    {"ochevidets", ServiceAction::Extractor},
    {"mreporter", ServiceAction::Extractor},
    {"ntv", ServiceAction::Extractor},
    {"vpleer", ServiceAction::Extractor},
    {"dailymotion", ServiceAction::Extractor},
    {"rutube", ServiceAction::Extractor},
    {"facebook", ServiceAction::StartFacebookTimer},
    {"weborama", ServiceAction::StartWeboramaTimer},
    {"soundcloud", ServiceAction::Extractor},
    {"jamendo", ServiceAction::Extractor},
    {"break", ServiceAction::Extractor},
    {"tvigle", ServiceAction::Extractor},
    {"karakort", ServiceAction::Extractor},
    {"realmusic", ServiceAction::Extractor},
};

constexpr int kSetTmrCodeIntervalMs = 2000;
constexpr std::size_t kBadBrowserDivLimit = 101;  // DIVs 0..100 are looked at

}  // namespace

PageAnalysis::PageAnalysis(LinkList& links, PageTexts& page, Timers& timers, SecondaryDocuments& secondary)
    : PageAnalysis(links, page, timers, secondary, NoPane()) {}

PageAnalysis::PageAnalysis(LinkList& links, PageTexts& page, Timers& timers, SecondaryDocuments& secondary,
                           LinkListView& pane)
    : links_(links), page_(page), timers_(timers), secondary_(secondary), pane_(pane) {}

// ---- entry points ----
// What the window calls, on the UI thread:
//   DocumentComplete (top level)  SetTmrCode, the outdated-browser clean-up, isComplete
//   TitleChanged                  the outdated-browser clean-up
//   CommandStateChanged           SetTmrCodeTmr, for http:// pages only
//   DownloadComplete              SetTmrCodeTmr
//   Refresh ("Обновить")          isComplete, forget the last text and snapshot, SetTmrCode
//   TimerFired                    the named timer's handler; every timer is one-shot
//   SecondaryDocumentComplete     the handler of the request's tag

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
    if (name == "PssTmr") {
      pane_.SavePaneScroll();
      Upd({});
      pane_.RestorePaneScroll();
    } else if (name == "RtTimer") {
      // Scrolling is kept only while the browser still stands where the command-state handler
      // last saw it, i.e. the user has not moved on inside Rutube's script navigation.
      const bool keepScroll = CurrentPageAddress == CommandStateAddress;
      if (keepScroll) pane_.SavePaneScroll();
      Upd({});
      if (keepScroll) pane_.RestorePaneScroll();
    } else if (name == "MailTmr") {
      Upd(page_.BodyMarkup());
    } else if (name == "BuffaTmr" || name == "MusYndxTmr" || name == "VimeoTmr") {
      Upd({});
    } else if (name == "YTTmr") {
      Upd(page_.DocumentSource());
    } else if (name == "VSTmr") {
      HandleVesti();
    } else if (name == "SetTmrCodeTmr") {
      SetTmrCode(CurrentPageAddress);
    } else if (name == "FBookTmr") {
      if (auto extract = ExtractorForService("facebook")) extract(*this);
      RefreshList();
    } else if (name == "WRamaTmr") {
      Upd(page_.FramesSource());
    } else if (name == "MVTmr") {
      HandleSniffedMedia(*this);
    }
  });
}

void PageAnalysis::SecondaryDocumentComplete(int tag, const std::string& text) {
  Quietly([&] {
    if (auto handle = HandlerForSecondaryTag(tag)) handle(*this, text);
  });
}

// ---- choosers ----

void PageAnalysis::SetTmrCode(const std::string& address) {
  static constexpr SiteTimer kBefore[] = {{"vkontakte", "PssTmr", 2000}};
  static constexpr SiteTimer kAfter[] = {
      {"mail", "MailTmr", 2000},   {"buffa", "BuffaTmr", 1000},
      {"youtube", "YTTmr", 2000},  {"music.yandex", "MusYndxTmr", 1000},
      {"vimeo", "VimeoTmr", 1000}, {"vesti", "VSTmr", 2000},
  };
  for (const auto& t : kBefore)
    if (SiteMatches(t.label, address)) return timers_.Start(t.timer, t.intervalMs);
  if (OnWebHost(address, RutubeWebHost)) return timers_.Start("RtTimer", 800);
  for (const auto& t : kAfter)
    if (SiteMatches(t.label, address)) return timers_.Start(t.timer, t.intervalMs);

  // No service of ours: drop what another page left in the list.
  auto& store = links_.PageLinks;
  if (store.RecordCount() > 0 && store.Field(0, LinkField::PageAddress) != address) {
    store.Clear();
    links_.LinkListState = 0;
    links_.UpdateMemo(0);
  }
}

void PageAnalysis::isComplete() {
  for (const auto& choice : kServiceOrder) {
    if (!SiteMatches(choice.label, CurrentPageAddress)) continue;
    switch (choice.action) {
      case ServiceAction::Extractor:
        if (auto extract = ExtractorForService(choice.label)) extract(*this);
        break;
      case ServiceAction::AnalyseBody:
        Upd({});
        break;
      case ServiceAction::StartFacebookTimer:
        timers_.Start("FBookTmr", 1000);
        break;
      case ServiceAction::StartWeboramaTimer:
        timers_.Start("WRamaTmr", 1000);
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
  UpdStep3();
  SetID(text);
  UpdStep5();
}

void PageAnalysis::UpdStep3() {
  auto& store = links_.PageLinks;
  if (store.RecordCount() > 0 && store.Field(0, LinkField::PageAddress) != CurrentPageAddress) {
    store.Clear();
    links_.PreviousLinkListState = links_.LinkListState;
    links_.LinkListState = 0;
    links_.UpdateMemo(0);
  }
}

void PageAnalysis::UpdStep5() {
  if (links_.LinkListState == 0) {
    if (links_.PreviousLinkListState == -1) links_.LinkListState = -1;
    links_.UpdateMemo(links_.LinkListState);
  } else if (links_.LinkListState == 2) {
    if (links_.ProbedSnapshot != links_.PageLinks.Text()) links_.UpdateMemo(2);
  }
}

void PageAnalysis::HandleVesti() {
  UpdStep3();
  const std::string text = page_.BodyMarkup();
  if (Contains(text, "AC_FL_RunContent")) ExtractBySiteCode(text, 7);
  UpdStep5();
}

void PageAnalysis::SetID(std::string_view text) {
  try {
    if (OnWebHost(CurrentPageAddress, KinoLiveWebHost) && XmlRequestPage != CurrentPageAddress &&
        Contains(text, ".flv\""))
      return ExtractBySiteCode(text, 13);
    if (Contains(text, "onclick=\"return operate")) return ExtractBySiteCode(text, 0);
    if (Contains(text, "onclick=\"playAudioNew")) return ExtractBySiteCode(text, 15);
    if (Contains(text, "<DIV class=\"s-track_info")) return ExtractBySiteCode(text, 16);
    if (Contains(text, "loadFlashPlayer({\"")) return ExtractBySiteCode(text, 10);
    if (Contains(text, "document.getElementById('player_")) return ExtractBySiteCode(text, 17);
    if (SiteMatches("youtube", CurrentPageAddress)) return ExtractBySiteCode(text, 18);
    if (Contains(text, "<DIV class=audioSong") && Contains(text, "<DIV class=audioTime>"))
      return ExtractBySiteCode(text, 3);
    if (Contains(text, "<DIV class=audioContainerTrack>") && Contains(text, "<OBJECT"))
      return ExtractBySiteCode(text, 4);
    if (Contains(text, "file: \"")) {
      if (auto extract = ExtractorForSiteCode(MailRuSettingsCode)) extract(*this, text);
      return;
    }
    if (Contains(text, "id=\"songList")) return ExtractBySiteCode(text, 11);
    if (Contains(text, "tracks:[{") || Contains(text, "return {&quot;id") || Contains(text, "return {\"id"))
      return ExtractBySiteCode(text, 12);
    if (SiteMatches("twitvid", CurrentPageAddress)) return ExtractBySiteCode(text, 14);
  } catch (...) {
    // A page the extractor cannot read ends the analysis; what it added stays.
  }
}

void PageAnalysis::ExtractBySiteCode(std::string_view text, int code) {
  links_.PageLinks.Clear();
  if (auto extract = ExtractorForSiteCode(code)) extract(*this, text);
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
  if (SiteMatches("vkontakte", CurrentPageAddress) && BadBrowserPage != CurrentPageAddress &&
      HideBadBrowser())
    BadBrowserPage = CurrentPageAddress;
}

// ---- what extractors use ----

void PageAnalysis::Add(std::string_view title, std::string_view info, std::string_view address,
                       std::string_view duration, std::string_view size, std::string_view altAddress,
                       std::string_view kind, bool append) {
  links_.AddMediaLink(title, info, address, duration, size, CurrentPageAddress, altAddress, kind, append);
}

void PageAnalysis::RefreshList() { links_.UpdateMemo(links_.LinkListState); }

void PageAnalysis::MarkAndRefresh() {
  links_.LinkListState = 2;
  RefreshList();
}

void PageAnalysis::Seed(std::string_view address, std::string_view size, std::string_view kind) {
  links_.Cache().Seed(address, size, kind);
}

}  // namespace korvane
