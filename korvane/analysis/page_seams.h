#pragma once
// What the analysis asks of the page browser, its clock and its hidden secondary browser.
// The window fills these from Qt WebEngine; korvane-cli and tests fill them from files and a
// simulated clock.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct SecondaryDocument;

// A snapshot of the page browser's current document, gathered before a handler runs.
class PageTexts {
 public:
  virtual ~PageTexts() = default;
  virtual std::string BodyMarkup() = 0;
  virtual std::string DocumentSource() = 0;
  virtual std::string DocumentSourceLines() = 0;  // source lines joined, CR LF after each
  virtual std::string FramesSource() = 0;
  virtual std::string DocumentTitle() = 0;
  // ids of the document's DIV elements in document order
  virtual std::vector<std::string> DivIds() = 0;
  // hides the DIV at that index (style display none); false when it cannot
  virtual bool HideDiv(std::size_t index) = 0;
};

// One-shot named timers. Starting a running timer changes nothing.
class Timers {
 public:
  virtual ~Timers() = default;
  virtual void Start(std::string_view name, int intervalMs) = 0;
  virtual void Stop(std::string_view name) = 0;
  virtual bool IsRunning(std::string_view name) const = 0;
};

// Loads an address in a hidden browser of the same profile; the program later calls
// PageAnalysis::SecondaryDocumentComplete with the requested document (a service's constant,
// which outlives every request) and its text.
class SecondaryDocuments {
 public:
  virtual ~SecondaryDocuments() = default;
  virtual void Request(const SecondaryDocument& document, const std::string& address) = 0;
};

}  // namespace korvane
