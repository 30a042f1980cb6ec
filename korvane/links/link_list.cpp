#include "korvane/links/link_list.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_set>

#include "common/text.h"

namespace korvane {

namespace {

// Empty, "-" and the unknown size never make two rows identical.
bool Comparable(std::string_view v) { return !v.empty() && v != "-" && v != UnknownSize; }

std::string TitleKey(const ShownRow& row) { return LowerCase(row.Title + row.Info); }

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
  if (address.empty() || !IsStorableAddress(address)) return;
  if (!IsDurationText(duration)) duration = {};
  if (!(RemoveIdentical && PageLinks.StandsAsLines(address))) {
    MediaLink link{std::string(title),      std::string(info), std::string(address),
                   std::string(duration),   std::string(size), std::string(pageAddress),
                   std::string(altAddress), std::string(kind)};
    if (append) {
      PageLinks.Append(std::move(link));
    } else {
      if (Trimmed(link.Title).empty()) link.Title = "Untitled";
      PageLinks.Prepend(std::move(link));
    }
  }
  MarkChanged();
}

void LinkList::MarkChanged() {
  previousState_ = state_;
  state_ = LinkListState::Filled;
}

void LinkList::MarkFilled() { state_ = LinkListState::Filled; }

void LinkList::MarkAndRefresh() {
  MarkFilled();
  RefreshInCurrentState();
}

void LinkList::RefreshInCurrentState() { UpdateMemo(state_); }

void LinkList::DropOtherPagesLinks(std::string_view currentPageAddress) {
  if (PageLinks.RecordCount() > 0 && PageLinks.Field(0, LinkField::PageAddress) != currentPageAddress) {
    PageLinks.Clear();
    previousState_ = state_;
    state_ = LinkListState::Emptied;
    UpdateMemo(LinkListState::Emptied);
  }
}

void LinkList::DropOtherPagesLinksKeepingPreviousState(std::string_view currentPageAddress) {
  if (PageLinks.RecordCount() > 0 && PageLinks.Field(0, LinkField::PageAddress) != currentPageAddress) {
    PageLinks.Clear();
    state_ = LinkListState::Emptied;
    UpdateMemo(LinkListState::Emptied);
  }
}

void LinkList::RefreshAfterAnalysis() {
  if (state_ == LinkListState::Emptied) {
    if (previousState_ == LinkListState::Untouched) state_ = LinkListState::Untouched;
    UpdateMemo(state_);
  } else if (state_ == LinkListState::Filled) {
    if (ProbedSnapshot != PageLinks.TextDigest()) UpdateMemo(LinkListState::Filled);
  }
}

void LinkList::UpdateMemo(LinkListState mode) {
  if (mode == LinkListState::Emptied) {
    ++generation_;
    ProbedSnapshot.clear();
    view_.ShowEmptyPane();
  } else if (mode == LinkListState::Filled) {
    view_.ReevaluateCapture();
    const StoreDigest digest = PageLinks.TextDigest();
    // Only a rebuild makes running probes stale; an unchanged store lets them deliver.
    if (digest != ProbedSnapshot) {
      ++generation_;
      ProbedSnapshot = digest;
      RefreshAndProbe();
    }
  }
  view_.MenuStateChanged();
}

void LinkList::RefreshAndProbe() {
  std::vector<std::string> unprobed = cache_.Lookup(PageLinks);
  BuildShownLinks();
  // Links arriving while the user reads further down must not take the pane back to the top.
  view_.RenderPaneKeepingScroll();
  if (!unprobed.empty()) view_.StartProbing(unprobed);
}

void LinkList::BuildShownLinks() {
  ShownLinks.clear();
  const std::size_t records = PageLinks.RecordCount();
  ShownLinks.reserve(records);
  for (std::size_t k = 0; k < records; ++k) {
    ShownRow row;
    row.Title = Trimmed(PageLinks.Field(k, LinkField::Title));
    row.Info = Trimmed(PageLinks.Field(k, LinkField::Info));
    row.Address = Trimmed(PageLinks.Field(k, LinkField::Address));
    row.Duration = Trimmed(PageLinks.Field(k, LinkField::Duration));
    row.Size = Trimmed(PageLinks.Field(k, LinkField::Size));
    row.Position = k;
    row.PageAddress = Trimmed(PageLinks.Field(k, LinkField::PageAddress));
    row.AltAddress = Trimmed(PageLinks.Field(k, LinkField::AltAddress));
    row.Kind = Trimmed(PageLinks.Field(k, LinkField::Kind));
    ShownLinks.push_back(std::move(row));
  }
  AllShownLinks = ShownLinks;
}

// The pass deletes row i as soon as a later row is identical, and a deleted row never takes part
// again; rows after i are all still present when i is tested. So a row goes exactly when some
// row after it in the original order is identical, and one pass from the end with sets of the
// values seen decides every row (also for "title or duration", which is not transitive).
bool LinkList::RemoveIdenticalRows(IdentityRule rule) {
  try {
    const std::size_t count = ShownLinks.size();
    std::vector<bool> drop(count, false);
    std::unordered_set<std::string> titles, durations, sizeKinds;
    const bool byTitle = rule == IdentityRule::ByTitle || rule == IdentityRule::ByTitleOrDuration;
    const bool byDuration = rule == IdentityRule::ByDuration || rule == IdentityRule::ByTitleOrDuration;
    for (std::size_t i = count; i-- > 0;) {
      const ShownRow& row = ShownLinks[i];
      const std::string& d = row.Duration;
      const std::string& s = row.Size;
      const std::string& k = row.Kind;
      std::string title = byTitle ? TitleKey(row) : std::string();
      std::string duration = Comparable(d) ? LowerCase(d) : std::string();
      std::string sizeKind;
      if (Comparable(s) && Comparable(k)) sizeKind = LowerCase(s) + '\n' + LowerCase(k);
      switch (rule) {
        case IdentityRule::ByTitle:
          drop[i] = titles.count(title) > 0;
          break;
        case IdentityRule::ByDuration:
          drop[i] = !duration.empty() && durations.count(duration) > 0;
          break;
        case IdentityRule::ByTitleOrDuration:
          drop[i] = titles.count(title) > 0 || (!duration.empty() && durations.count(duration) > 0);
          break;
        case IdentityRule::BySizeAndKind:
          drop[i] = !sizeKind.empty() && sizeKinds.count(sizeKind) > 0;
          break;
        default:
          return false;
      }
      if (byTitle) titles.insert(std::move(title));
      if (byDuration && !duration.empty()) durations.insert(std::move(duration));
      if (rule == IdentityRule::BySizeAndKind && !sizeKind.empty()) sizeKinds.insert(std::move(sizeKind));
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
  const auto index = static_cast<std::size_t>(key);
  for (std::size_t i = 0; i < 3; ++i) SortDirections[i] = i == index ? -SortDirections[i] : -1;
  const int dir = SortDirections[index];

  switch (key) {
    case SortKey::Size:
      // Unknown sizes follow the known ones in both directions, in their present order.
      std::stable_sort(ShownLinks.begin(), ShownLinks.end(), [dir](const ShownRow& a, const ShownRow& b) {
        SizeKey ka = SizeKeyOf(a.Size), kb = SizeKeyOf(b.Size);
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
        if (!ShownLinks[i].Duration.empty()) {
          slots.push_back(i);
          timed.push_back(std::move(ShownLinks[i]));
        }
      std::stable_sort(timed.begin(), timed.end(), [dir](const ShownRow& a, const ShownRow& b) {
        return Compare3(DurationSeconds(a.Duration), DurationSeconds(b.Duration)) * dir < 0;
      });
      for (std::size_t i = 0; i < slots.size(); ++i) ShownLinks[slots[i]] = std::move(timed[i]);
      break;
    }
  }
  view_.RenderPane();
}

void LinkList::RemoveLink(int shownRow) {
  if (shownRow < 0 || static_cast<std::size_t>(shownRow) >= ShownLinks.size()) return;
  const std::string address = ShownLinks[static_cast<std::size_t>(shownRow)].Address;
  auto same = [&](const ShownRow& row) { return row.Address == address; };
  std::erase_if(ShownLinks, same);
  std::erase_if(AllShownLinks, same);
  // Rows hold the trimmed address; records are matched the same way so that the store and
  // AllShownLinks stay in step.
  for (std::size_t k = PageLinks.RecordCount(); k-- > 0;)
    if (Trimmed(PageLinks.Field(k, LinkField::Address)) == address) PageLinks.RemoveRecord(k);
  state_ = PageLinks.Empty() ? LinkListState::Emptied : LinkListState::Filled;
  UpdateMemo(state_);
}

void LinkList::Clear() {
  ShownLinks.clear();
  AllShownLinks.clear();
  PageLinks.Clear();
  previousState_ = state_;
  state_ = LinkListState::Emptied;
  UpdateMemo(LinkListState::Emptied);
}

void LinkList::ToggleRemoveIdentical(bool nowOn) {
  RemoveIdentical = nowOn;
  if (state_ != LinkListState::Filled) return;
  view_.SavePaneScroll();
  if (nowOn) {
    ShownLinks = AllShownLinks;
    RemoveIdenticalRows(Rule);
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
  const std::string old = PageLinks.Field(position, LinkField::Address);
  // A redirect the store could not hold counts as none.
  const bool moved = finalAddress != "-" && IsStorableAddress(finalAddress);
  const std::string address = moved ? finalAddress : old;
  const std::string alt = moved ? old : std::string("-");
  PageLinks.SetField(position, LinkField::Address, address);
  PageLinks.SetField(position, LinkField::Size, size);
  PageLinks.SetField(position, LinkField::AltAddress, alt);
  PageLinks.SetField(position, LinkField::Kind, kind);
  auto update = [&](ShownRow& row) {
    row.Address = Trimmed(address);
    row.Size = Trimmed(size);
    row.AltAddress = Trimmed(alt);
    row.Kind = Trimmed(kind);
  };
  if (position < AllShownLinks.size()) update(AllShownLinks[position]);
  // Unsorted and unfiltered, the row stands at its own position; otherwise look for it.
  if (position < ShownLinks.size() && ShownLinks[position].Position == position) {
    update(ShownLinks[position]);
    return;
  }
  for (auto& row : ShownLinks)
    if (row.Position == position) {
      update(row);
      break;
    }
}

MainMenuState LinkList::MenuStateForList() const {
  MainMenuState state;
  state.sortEnabled = ShownLinks.size() > 1;
  state.findInCacheEnabled = state_ == LinkListState::Filled;
  state.clearEnabled = state_ == LinkListState::Filled;
  return state;
}

}  // namespace korvane
