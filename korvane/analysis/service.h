#pragma once
// What a service file tells the page analysis about its service: which pages are its own, the
// timer it starts for them, what runs when such a page completes, the marker rows that
// recognise its page texts, the secondary documents it asks for, and how it names media the
// traffic watcher reports. The order in which services are tried is not the service's to
// decide: that is the tables of extractor_registry.cpp, the one place that names every service.
#include <span>
#include <string>
#include <string_view>

namespace korvane {

class PageAnalysis;

// An extractor over one page text that a marker row (or a timer's own row) recognised.
using TextExtractor = void (*)(PageAnalysis& page, std::string_view text);
// An extractor that reads the page texts it needs itself.
using PageExtractor = void (*)(PageAnalysis& page);
// Reads a loaded secondary document.
using DocumentReader = void (*)(PageAnalysis& page, std::string_view text);
// The title for a reported media address, given the current page's title.
using TitleRule = std::string (*)(PageAnalysis& page, std::string_view address, const std::string& pageTitle);

// A document a service has the hidden secondary browser load. A request carries the document
// itself, and the loaded text goes to its reader: requests and readers pair by the named
// object, never by a number.
struct SecondaryDocument {
  std::string_view name = {};
  // What korvane-cli prints for the request; unique among the services.
  int reportedTag = 0;
  DocumentReader read = nullptr;
};

// One row of the recogniser that runs over the analysed page text.
struct MarkerRow {
  std::string_view name = {};
  bool (*recognises)(const PageAnalysis& page, std::string_view text) = nullptr;
  TextExtractor extract = nullptr;
  // A row's extractor starts from an empty list unless it adds to what the page already listed.
  bool addsToListed = false;
};

enum class PageText { BodyMarkup, DocumentSource, FramesSource };

// What the links pane's scroll position does while a timer analyses the page.
enum class PaneScroll {
  Leave,
  Keep,
  // Kept only while the browser still stands where the command-state handler last saw it.
  KeepWhileBrowserStays,
};

// What a service's timer does when it fires.
enum class TimerRuns {
  Analysis,  // the page analysis over the page text it reads, skipped when that text is unchanged
  OwnRow,    // the timer's own marker row over the text, on every firing
  Walk,      // the service's document walk, then the list is refreshed
};

// A one-shot timer of a service.
struct ServiceTimer {
  std::string_view name = {};  // empty: the service has no timer
  int intervalMs = 0;
  PageText reads = PageText::BodyMarkup;
  TimerRuns runs = TimerRuns::Analysis;
  PaneScroll scroll = PaneScroll::Leave;
  const MarkerRow* ownRow = nullptr;  // for TimerRuns::OwnRow
  // Which addresses start it when the page is chosen; none: those the service's label matches.
  bool (*startsOn)(std::string_view address) = nullptr;
};

// What happens when a page of the service completes (the document walkers' table).
enum class OnComplete {
  Walk,        // the service's document walk at once
  Analyse,     // the page analysis over the body markup at once
  StartTimer,  // the service's timer
};

struct Service {
  std::string_view name = {};
  // Pages of the service are those whose host SiteMatches this label.
  std::string_view label = {};
  ServiceTimer timer = {};
  OnComplete onComplete = OnComplete::Walk;
  PageExtractor walk = nullptr;
  std::span<const MarkerRow* const> rows = {};
  std::span<const SecondaryDocument* const> documents = {};
  TitleRule title = nullptr;
  // Entries found on its pages stay when the user moves on: its player keeps fetching from
  // the page they were found on.
  bool keepsEntriesOfLeftPage = false;
  // Its pages carry an outdated-browser notice that the analysis hides.
  bool hidesOutdatedBrowserNotice = false;
};

// The row of the service with that name; null when it has none.
const MarkerRow* RowNamed(const Service& service, std::string_view name);

// An address on a service's web host, with or without the "www." its pages are also served on.
constexpr bool OnWebHost(std::string_view address, std::string_view host) {
  for (std::string_view scheme : {"http://", "http://www."}) {
    if (address.starts_with(scheme) && address.substr(scheme.size()).starts_with(host)) return true;
  }
  return false;
}

// The ordered tables of recognition: in each, the first entry that takes the page decides.
struct ServiceTables {
  std::span<const Service* const> siteTimers;       // by address, when a page is chosen
  std::span<const Service* const> documentWalkers;  // by address, when a page completes
  std::span<const MarkerRow* const> markerRows;     // by the analysed text
  std::span<const Service* const> titleRules;       // by address, for reported media
};

// The tables the program ships with (extractor_registry.cpp).
const ServiceTables& BuiltInServiceTables();

// Whether the address is a page of a service of the tables that raises the flag (for example
// &Service::keepsEntriesOfLeftPage).
bool PageOfServiceWith(const ServiceTables& services, bool Service::*flag, std::string_view address);

}  // namespace korvane
