// MVTmr: one report of the traffic watcher becomes an entry at the top of the list.
#include "korvane/analysis/extractors/sniffed_media.h"

#include <cstdint>
#include <limits>
#include <string>

#include "common/text.h"
#include "korvane/analysis/extractors/media_title.h"
#include "korvane/analysis/left_page_entries.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/links/link_store.h"

namespace korvane {

namespace {

constexpr std::int64_t kSmallestListed = 99900;    // below this a response is never media
constexpr std::int64_t kSmallestUntyped = 999000;  // "bin" responses from this size up

// Digits only; a number beyond 64 bits counts as the largest one.
std::int64_t SizeValue(std::string_view digits) {
  std::int64_t n = 0;
  for (char c : digits) {
    const int d = c - '0';
    if (n > (std::numeric_limits<std::int64_t>::max() - d) / 10)
      return std::numeric_limits<std::int64_t>::max();
    n = n * 10 + d;
  }
  return n;
}

}  // namespace

void HandleSniffedMedia(PageAnalysis& page) {
  page.Clock().Stop("MVTmr");
  LinkList& list = page.Links();
  LinkStore& store = list.PageLinks;

  DropEntriesOfLeftPage(page.Services(), store, page.CurrentPageAddress);
  list.MarkChanged();

  const SniffedMedia report = page.Sniffed;
  const bool sizeWasEmpty = report.SniffedSize.empty();
  std::string size = IsDigits(report.SniffedSize) ? report.SniffedSize : std::string(UnknownSize);
  const std::int64_t n = SizeValue(size);
  if ((n < kSmallestUntyped || size == UnknownSize) && report.SniffedKind == "bin") return;
  if (n < kSmallestListed) return;
  if (sizeWasEmpty) size.clear();

  const std::string title = UniqueTitle(MediaTitle(page, report.SniffedAddress), store);
  page.Add(title, {}, report.SniffedAddress, {}, size, "-", report.SniffedKind, false);
  if (!size.empty()) page.Seed(report.SniffedAddress, size, report.SniffedKind);
  page.RefreshList();
}

}  // namespace korvane
