// Peak resident memory of a link list of N links with its pane rendered, as the window holds
// it: the records, the display rows, the probe cache and the pane page. Prints one line:
//   N <TAB> text bytes <TAB> pane page bytes <TAB> peak resident bytes before the list <TAB> after
// memory_bench.sh runs it for two sizes, each in a process of its own (peaks never fall).
// Usage: link_memory N
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "korvane/links/link_list.h"
#include "korvane/links/pane_page.h"

namespace {

long long PeakResidentBytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<long long>(u.ru_maxrss) * 1024;  // Linux counts KiB
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: link_memory N\n");
    return 2;
  }
  const long n = std::strtol(argv[1], nullptr, 10);
  const long long before = PeakResidentBytes();
  korvane::ProbeCache cache;
  korvane::ProbeGenerationCounter generation{1};
  korvane::LinkListView view;
  korvane::LinkList list(cache, generation, view);
  long long textBytes = 0;
  for (long i = 0; i < n; ++i) {
    const std::string title = "Artist " + std::to_string(i) + " - Song number " + std::to_string(i);
    const std::string address = "http://cdn.test/audio/" + std::to_string(i) + "/a9f2c0e1.mp3";
    const std::string page = "http://vkontakte.ru/audio.php?id=8901234";
    list.AddMediaLink(title, "", address, "3:45", "", page, "-", "mp3", true);
    textBytes += static_cast<long long>(title.size() + address.size() + page.size() + 4 + 1 + 3);
  }
  list.UpdateMemo(korvane::LinkListState::Filled);
  const std::string pane = korvane::RenderListPane(list, korvane::PaneTexts{});
  std::printf("%ld\t%lld\t%zu\t%lld\t%lld\n", n, textBytes, pane.size(), before, PeakResidentBytes());
  return pane.empty() ? 1 : 0;
}
