#pragma once
// Site recognition and extraction dispatch: which service a completed page belongs to, which
// timer or extractor runs, and the refresh of the list afterwards. UI-thread only.
#include <string>
#include <string_view>

#include "korvane/analysis/page_seams.h"
#include "korvane/analysis/service.h"
#include "korvane/links/link_list.h"

namespace korvane {

struct SniffedMedia {
  std::string SniffedAddress, SniffedSize, SniffedKind;
};

class PageAnalysis {
 public:
  // services: the tables the choosers walk (BuiltInServiceTables() in the program); they must
  // outlive the analysis.
  PageAnalysis(const ServiceTables& services, LinkList& links, PageTexts& page, Timers& timers,
               SecondaryDocuments& secondary);
  // With the links pane whose scroll position the site timers keep.
  PageAnalysis(const ServiceTables& services, LinkList& links, PageTexts& page, Timers& timers,
               SecondaryDocuments& secondary, LinkListView& pane);

  // State of the main window that the analysis reads and keeps.
  std::string CurrentPageAddress;
  std::string LastPageText;
  std::string XmlRequestPage;
  std::string BadBrowserPage;
  std::string ProgramFolder;  // "cashN.ini" and other files the extractors keep
  std::string StateFolder;    // where files the program writes live (see common/paths.h)
  SniffedMedia Sniffed;       // set by the traffic watcher before MVTmr
  // Raised when this window was started for a Facebook video address; the Facebook extractor
  // acts once, clearing it.
  bool FacebookVideoStart = false;

  // Entry points (see the event table in page_analysis.cpp).
  void DocumentComplete(bool topLevel);
  void TitleChanged();
  void CommandStateChanged();  // for any command but the update-all notification
  void DownloadComplete();
  void Refresh();  // links-window menu "Обновить"
  void TimerFired(std::string_view name);
  void SecondaryDocumentComplete(const SecondaryDocument& document, const std::string& text);

  void SetTmrCode(const std::string& address);
  void isComplete();
  void Upd(std::string text);
  void SetID(std::string_view text);
  void ExtractWithRow(const MarkerRow& row, std::string_view text);
  bool HideBadBrowser();

  // What extractors use.
  const ServiceTables& Services() const { return services_; }
  LinkList& Links() { return links_; }
  PageTexts& Page() { return page_; }
  Timers& Clock() { return timers_; }
  SecondaryDocuments& Secondary() { return secondary_; }
  // AddMediaLink into PageLinks with PageAddress = CurrentPageAddress.
  void Add(std::string_view title, std::string_view info, std::string_view address,
           std::string_view duration = {}, std::string_view size = {}, std::string_view altAddress = "-",
           std::string_view kind = {}, bool append = true);
  void RefreshList();     // LinkList::RefreshInCurrentState
  void MarkAndRefresh();  // LinkList::MarkAndRefresh
  void Seed(std::string_view address, std::string_view size = UnknownSize, std::string_view kind = {});

  // Address of the browser location last taken by the command-state handler (RtTimer rule).
  std::string CommandStateAddress;

 private:
  void HideBadBrowserOnce();
  const Service* ServiceOfTimer(std::string_view name) const;
  void RunServiceTimer(const Service& service);
  void RunOwnRow(const MarkerRow& row, PageText reads);
  std::string Text(PageText which);
  const ServiceTables& services_;
  LinkList& links_;
  PageTexts& page_;
  Timers& timers_;
  SecondaryDocuments& secondary_;
  LinkListView& pane_;
};

}  // namespace korvane
