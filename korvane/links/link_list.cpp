#include "korvane/links/link_list.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_set>

#include "common/text.h"

namespace korvane {

namespace {

constexpr int kInfo = 0, kAddress = 1, kDuration = 2, kSize = 3, kPosition = 4, kAltAddress = 6, kKind = 7;

// Empty, "-" and the unknown size never make two rows identical.
bool Comparable(std::string_view v) { return !v.empty() && v != "-" && v != UnknownSize; }

std::string TitleKey(const ShownRow& row) { return LowerCase(row.caption + row.sub[kInfo]); }

// Leading digits as a number; nullopt when there are none or they overflow.
std::optional<std::uint64_t> Number(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Seconds of "m:ss"; a part that does not convert counts as 0.
std::uint64_t DurationSeconds(std::string_view d) {
  std::size_t colon = d.find(':');
  std::string_view minutes = colon == std::string_view::npos ? std::string_view{} : d.substr(0, colon);
  std::string_view seconds = colon == std::string_view::npos ? d : d.substr(colon + 1);
  auto m = Number(minutes), s = Number(seconds);
  std::uint64_t mv = m && *m < (1ull << 40) ? *m : 0, sv = s && *s < (1ull << 40) ? *s : 0;
  return mv * 60 + sv;
}

// Size order key: known sizes (empty and non-numeric count as 0) by value; the unknown marker
// and values that do not fit in 64 bits form one group that follows every known size.
struct SizeKey {
  bool unknown;
  std::uint64_t value;
};

SizeKey SizeKeyOf(std::string_view size) {
  if (size == UnknownSize) return {true, 0};
  if (!IsDigits(size)) return {false, 0};
  auto n = Number(size);
  return n ? SizeKey{false, *n} : SizeKey{true, 0};
}

int Compare3(std::uint64_t a, std::uint64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

}  // namespace

LinkList::LinkList(ProbeCache& cache, ProbeGenerationCounter& generation, LinkListView& view)
    : cache_(cache), generation_(generation), view_(view) {}

void LinkList::AddMediaLink(std::string_view title, std::string_view info, std::string_view address,
                            std::string_view duration, std::string_view size, std::string_view pageAddress,
                            std::string_view altAddress, std::string_view kind, bool append) {
  if (address.empty()) return;
  if (!IsDurationText(duration)) duration = {};
  if (!(RemoveIdentical && PageLinks.StandsAsLines(address))) {
    MediaLink link{std::string(title),      std::string(info), std::string(address),
                   std::string(duration),   std::string(size), std::string(pageAddress),
                   std::string(altAddress), std::string(kind)};
    if (append) {
      PageLinks.Append(link);
    } else {
      if (Trimmed(link.Title).empty()) link.Title = "Untitled";
      PageLinks.Prepend(link);
    }
  }
  PreviousLinkListState = LinkListState;
  LinkListState = 2;
}

void LinkList::UpdateMemo(int mode) {
  if (mode == 0) {
    ++generation_;
    ProbedSnapshot.clear();
    view_.ShowEmptyPane();
  } else if (mode == 2) {
    view_.ReevaluateCapture();
    std::string text = PageLinks.Text();
    // Only a rebuild makes running probes stale; an unchanged store lets them deliver.
    if (text != ProbedSnapshot) {
      ++generation_;
      ProbedSnapshot = std::move(text);
      CreateTrd();
    }
  }
  view_.MenuStateChanged();
}

void LinkList::CreateTrd() {
  std::vector<std::string> unprobed = cache_.Lookup(PageLinks);
  BuildShownLinks();
  view_.RenderPane();
  if (!unprobed.empty()) view_.StartProbing(unprobed);
}

void LinkList::BuildShownLinks() {
  ShownLinks.clear();
  const std::size_t records = PageLinks.RecordCount();
  ShownLinks.reserve(records);
  for (std::size_t k = 0; k < records; ++k) {
    ShownRow row;
    row.caption = Trimmed(PageLinks.Field(k, Title));
    row.sub[kInfo] = Trimmed(PageLinks.Field(k, Info));
    row.sub[kAddress] = Trimmed(PageLinks.Field(k, Address));
    row.sub[kDuration] = Trimmed(PageLinks.Field(k, Duration));
    row.sub[kSize] = Trimmed(PageLinks.Field(k, Size));
    row.sub[kPosition] = std::to_string(k);
    row.sub[5] = Trimmed(PageLinks.Field(k, PageAddress));
    row.sub[kAltAddress] = Trimmed(PageLinks.Field(k, AltAddress));
    row.sub[kKind] = Trimmed(PageLinks.Field(k, Kind));
    ShownLinks.push_back(std::move(row));
  }
  AllShownLinks = ShownLinks;
}

// The pass deletes row i as soon as a later row is identical, and a deleted row never takes part
// again; rows after i are all still present when i is tested. So a row goes exactly when some
// row after it in the original order is identical, and one pass from the end with sets of the
// values seen decides every row (also for "title or duration", which is not transitive).
bool LinkList::DelToListV3(int rule) {
  try {
    const std::size_t count = ShownLinks.size();
    std::vector<bool> drop(count, false);
    std::unordered_set<std::string> titles, durations, sizeKinds;
    for (std::size_t i = count; i-- > 0;) {
      const ShownRow& row = ShownLinks[i];
      const std::string& d = row.sub[kDuration];
      const std::string& s = row.sub[kSize];
      const std::string& k = row.sub[kKind];
      std::string title = (rule == 0 || rule == 2) ? TitleKey(row) : std::string();
      std::string duration = Comparable(d) ? LowerCase(d) : std::string();
      std::string sizeKind;
      if (Comparable(s) && Comparable(k)) sizeKind = LowerCase(s) + '\n' + LowerCase(k);
      switch (rule) {
        case 0:
          drop[i] = titles.count(title) > 0;
          break;
        case 1:
          drop[i] = !duration.empty() && durations.count(duration) > 0;
          break;
        case 2:
          drop[i] = titles.count(title) > 0 || (!duration.empty() && durations.count(duration) > 0);
          break;
        case 3:
          drop[i] = !sizeKind.empty() && sizeKinds.count(sizeKind) > 0;
          break;
        default:
          return false;
      }
      if (rule == 0 || rule == 2) titles.insert(std::move(title));
      if ((rule == 1 || rule == 2) && !duration.empty()) durations.insert(std::move(duration));
      if (rule == 3 && !sizeKind.empty()) sizeKinds.insert(std::move(sizeKind));
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i)
      if (!drop[i]) {
        if (kept != i) ShownLinks[kept] = std::move(ShownLinks[i]);
        ++kept;
      }
    ShownLinks.resize(kept);
    return kept != count;
  } catch (...) {
    return false;
  }
}

void LinkList::Sort(SortKey key) {
  const int index = static_cast<int>(key);
  for (int i = 0; i < 3; ++i) SortDirections[i] = i == index ? -SortDirections[i] : -1;
  const int dir = SortDirections[index];

  switch (key) {
    case SortKey::Size:
      // Unknown sizes follow the known ones in both directions, in their present order.
      std::stable_sort(ShownLinks.begin(), ShownLinks.end(), [dir](const ShownRow& a, const ShownRow& b) {
        SizeKey ka = SizeKeyOf(a.sub[kSize]), kb = SizeKeyOf(b.sub[kSize]);
        if (ka.unknown || kb.unknown) return !ka.unknown && kb.unknown;
        return Compare3(ka.value, kb.value) * dir < 0;
      });
      break;
    case SortKey::Performer:
      std::stable_sort(ShownLinks.begin(), ShownLinks.end(), [dir](const ShownRow& a, const ShownRow& b) {
        int c = TitleKey(a).compare(TitleKey(b));
        return (c < 0 ? -1 : c > 0 ? 1 : 0) * dir < 0;
      });
      break;
    case SortKey::Duration: {
      // A row without a duration compares equal to every row, which is no order a sort can use;
      // such rows keep their places and the rows with a duration are sorted among the others.
      std::vector<std::size_t> slots;
      std::vector<ShownRow> timed;
      for (std::size_t i = 0; i < ShownLinks.size(); ++i)
        if (!ShownLinks[i].sub[kDuration].empty()) {
          slots.push_back(i);
          timed.push_back(std::move(ShownLinks[i]));
        }
      std::stable_sort(timed.begin(), timed.end(), [dir](const ShownRow& a, const ShownRow& b) {
        return Compare3(DurationSeconds(a.sub[kDuration]), DurationSeconds(b.sub[kDuration])) * dir < 0;
      });
      for (std::size_t i = 0; i < slots.size(); ++i) ShownLinks[slots[i]] = std::move(timed[i]);
      break;
    }
  }
  view_.RenderPane();
}

void LinkList::RemoveLink(int shownRow) {
  if (shownRow < 0 || static_cast<std::size_t>(shownRow) >= ShownLinks.size()) return;
  const std::string address = ShownLinks[shownRow].sub[kAddress];
  auto same = [&](const ShownRow& row) { return row.sub[kAddress] == address; };
  std::erase_if(ShownLinks, same);
  std::erase_if(AllShownLinks, same);
  // Rows hold the trimmed address; records are matched the same way so that the store and
  // AllShownLinks stay in step.
  for (std::size_t k = PageLinks.RecordCount(); k-- > 0;)
    if (Trimmed(PageLinks.Field(k, Address)) == address) PageLinks.RemoveRecord(k);
  LinkListState = PageLinks.Empty() ? 0 : 2;
  UpdateMemo(LinkListState);
}

void LinkList::Clear() {
  ShownLinks.clear();
  AllShownLinks.clear();
  PageLinks.Clear();
  PreviousLinkListState = LinkListState;
  LinkListState = 0;
  UpdateMemo(0);
}

void LinkList::ToggleRemoveIdentical(bool nowOn) {
  RemoveIdentical = nowOn;
  if (LinkListState != 2) return;
  view_.SavePaneScroll();
  if (nowOn) {
    ShownLinks = AllShownLinks;
    DelToListV3(GetTag());
    view_.RenderPane();
    view_.RestorePaneScroll();
  } else if (ShownLinks.size() != AllShownLinks.size()) {
    ShownLinks = AllShownLinks;
    view_.RenderPane();
    view_.RestorePaneScroll();
  }
  view_.WriteRemoveIdentical(nowOn);
}

void LinkList::ChooseIdentityRule(IdentityRule rule) {
  Rule = rule;
  ToggleRemoveIdentical(true);
}

void LinkList::ApplyProbeResult(std::size_t position, const std::string& finalAddress,
                                const std::string& size, const std::string& kind) {
  if (position >= PageLinks.RecordCount()) return;
  const std::string old = PageLinks.Field(position, Address);
  const std::string address = finalAddress == "-" ? old : finalAddress;
  const std::string alt = finalAddress == "-" ? std::string("-") : old;
  PageLinks.SetField(position, Address, address);
  PageLinks.SetField(position, Size, size);
  PageLinks.SetField(position, AltAddress, alt);
  PageLinks.SetField(position, Kind, kind);
  auto update = [&](ShownRow& row) {
    row.sub[kAddress] = Trimmed(address);
    row.sub[kSize] = Trimmed(size);
    row.sub[kAltAddress] = Trimmed(alt);
    row.sub[kKind] = Trimmed(kind);
  };
  if (position < AllShownLinks.size()) update(AllShownLinks[position]);
  // Unsorted and unfiltered, the row stands at its own position; otherwise look for it.
  const std::string pos = std::to_string(position);
  if (position < ShownLinks.size() && ShownLinks[position].sub[kPosition] == pos) {
    update(ShownLinks[position]);
    return;
  }
  for (auto& row : ShownLinks)
    if (row.sub[kPosition] == pos) {
      update(row);
      break;
    }
}

MainMenuState LinkList::EnMainMenu() const {
  MainMenuState state;
  state.sortEnabled = ShownLinks.size() > 1;
  state.findInCacheEnabled = LinkListState == 2;
  state.clearEnabled = LinkListState == 2;
  return state;
}

}  // namespace korvane
