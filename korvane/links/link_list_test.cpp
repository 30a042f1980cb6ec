#include "korvane/links/link_list.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Each override only appends its tag to calls. StartProbing also keeps the list it was handed.
// WriteRemoveIdentical goes to written rather than calls, so the call-order assertions never see
// settings writes.
struct RecordingView : LinkListView {
  std::vector<std::string> calls;
  std::vector<std::string> probed;
  std::vector<bool> written;
  void ShowEmptyPane() override { calls.push_back("empty"); }
  void SavePaneScroll() override { calls.push_back("save"); }
  void RestorePaneScroll() override { calls.push_back("restore"); }
  void RenderPane() override { calls.push_back("render"); }
  void RenderPaneKeepingScroll() override { calls.push_back("render keeping scroll"); }
  void StartProbing(const std::vector<std::string>& unprobed) override {
    calls.push_back("probe");
    probed = unprobed;
  }
  void ReevaluateCapture() override { calls.push_back("capture"); }
  void WriteRemoveIdentical(bool on) override { written.push_back(on); }
  void MenuStateChanged() override { calls.push_back("menu"); }
};

struct Fixture : ::testing::Test {
  ProbeCache cache;
  // Starts at 1, so each step that makes probes stale shows as the next integer: the first Filled
  // refresh reads 2.
  ProbeGenerationCounter generation{1};
  RecordingView view;
  // Declared after cache, generation and view because members initialize in declaration order, so
  // the references the list takes point at constructed objects.
  LinkList list{cache, generation, view};

  // title, address, duration, size, kind
  void Add(std::string title, std::string address, std::string duration = "", std::string size = "",
           std::string kind = "", std::string info = "") {
    // Every record added this way shares one page address, which the DropOtherPagesLinks test
    // compares against. It is always appended.
    list.AddMediaLink(title, info, address, duration, size, "http://page.test/", "-", kind, true);
  }
  // Titles in display order, which the identity and sort tests compare.
  std::vector<std::string> ShownCaptions() const {
    std::vector<std::string> out;
    for (const auto& row : list.ShownLinks) out.push_back(row.Title);
    return out;
  }
};

using LinkListTest = Fixture;

TEST_F(LinkListTest, AddMediaLinkSteps) {
  list.AddMediaLink("T", "", "", "", "", "", "-", "", true);  // empty address: nothing at all
  EXPECT_EQ(list.PageLinks.LineCount(), 0u);
  EXPECT_EQ(list.State(), LinkListState::Untouched);

  // The first add turns the list Filled.
  Add("First", "http://a.test/1.mp3", "3:45");
  // Only the exact "3:45" survives as a duration. The copy with a trailing space and the non-time
  // "abc" are stored empty, as the next three checks show.
  Add("Second", "http://a.test/2.mp3", "3:45 ");
  Add("Third", "http://a.test/3.mp3", "abc");
  EXPECT_EQ(list.PageLinks.Field(0, LinkField::Duration), "3:45");
  EXPECT_EQ(list.PageLinks.Field(1, LinkField::Duration), "");
  EXPECT_EQ(list.PageLinks.Field(2, LinkField::Duration), "");
  EXPECT_EQ(list.State(), LinkListState::Filled);
  // Also Filled, since each add remembers the state before it and the first add had already made
  // it Filled.
  EXPECT_EQ(list.PreviousState(), LinkListState::Filled);

  // Blank title: "Untitled" at the front, kept blank when appended.
  list.AddMediaLink("  ", "", "http://a.test/4.mp3", "", "", "p", "-", "", false);
  // With append false the record goes to position 0 and the blank title becomes "Untitled".
  // Appended, a blank title stays as given. The store then holds 0 Untitled, 1–3 First..Third, 4 "
  // ".
  list.AddMediaLink(" ", "", "http://a.test/5.mp3", "", "", "p", "-", "", true);
  EXPECT_EQ(list.PageLinks.Field(0, LinkField::Title), "Untitled");
  EXPECT_EQ(list.PageLinks.Field(0, LinkField::Address), "http://a.test/4.mp3");
  EXPECT_EQ(list.PageLinks.Field(4, LinkField::Title), " ");
}

TEST_F(LinkListTest, DuplicateIsAnyWholeLineOfTheStore) {
  // Clear leaves the list Emptied, so the Filled asserted below can only come from the Add calls.
  list.Clear();  // emptied, while the store holds the record again
  list.PageLinks.Append({"Clip", "", "http://a.test/1.flv", "", "", "http://page.test/", "-", ""});
  // An address equal to any whole line of the store counts as a duplicate, here the appended
  // record's PageAddress line, so nothing is stored.
  Add("Again", "http://page.test/");  // stands as the first record's PageAddress
  Add("Again", "http://a.test/1.flv");
  EXPECT_EQ(list.PageLinks.RecordCount(), 1u);
  EXPECT_EQ(list.State(), LinkListState::Filled);  // set even though nothing was added
  EXPECT_EQ(list.PreviousState(), LinkListState::Filled);
  Add("Part", "http://a.test/1");  // only a part of a line: not a duplicate
  EXPECT_EQ(list.PageLinks.RecordCount(), 2u);

  // The duplicate check applies only while RemoveIdentical is on. With it off, the same address
  // becomes a third record.
  list.RemoveIdentical = false;
  Add("Again", "http://a.test/1.flv");
  EXPECT_EQ(list.PageLinks.RecordCount(), 3u);
}

TEST_F(LinkListTest, RefreshCycleOrderAndProbeGeneration) {
  // Only the first address has a cached result (size 500, kind mp4). The second stays unprobed.
  cache.InsertFront(ProbeCacheLine("http://a.test/1", "-", "500", "mp4"));
  Add("One", "http://a.test/1");
  Add("Two", "http://a.test/2");
  list.UpdateMemo(LinkListState::Filled);
  // Capture is re-evaluated first, the rows are rendered at the current scroll position, the
  // remainder is probed, and the menu is updated last.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"capture", "render keeping scroll", "probe", "menu"}));
  // The refresh bumps the counter from 1 to 2, so results of earlier probes are stale.
  EXPECT_EQ(generation, 2u);
  EXPECT_EQ(list.PageLinks.Field(0, LinkField::Size), "500");  // restored from the cache before rendering
  ASSERT_EQ(list.ShownLinks.size(), 2u);
  EXPECT_EQ(list.ShownLinks[0].Size, "500");
  ASSERT_EQ(view.probed.size(), 8u);  // only the uncached record, its Size line its position
  EXPECT_EQ(view.probed[FieldLine(0, LinkField::Address)], "http://a.test/2");
  // The second record has index 1 in PageLinks, and that index travels in the Size slot of the
  // probe list.
  EXPECT_EQ(view.probed[FieldLine(0, LinkField::Size)], "1");
}

TEST_F(LinkListTest, ArrivingLinksKeepThePanesPositionASortStartsAtTheTop) {
  Add("B", "http://a.test/2");
  // The first refresh shows B. A then arrives and a second refresh follows.
  list.MarkAndRefresh();
  Add("A", "http://a.test/1");
  view.calls.clear();
  list.MarkAndRefresh();
  EXPECT_EQ(view.calls, (std::vector<std::string>{"capture", "render keeping scroll", "probe", "menu"}));
  view.calls.clear();
  list.Sort(SortKey::Performer);
  // A sort only re-renders from the top: no capture, probe or menu call.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"render"}));
}

TEST_F(LinkListTest, UnchangedStoreRebuildsNothingAndKeepsProbesRunning) {
  Add("One", "http://a.test/1");
  list.UpdateMemo(LinkListState::Filled);
  EXPECT_EQ(generation, 2u);
  view.calls.clear();
  list.UpdateMemo(LinkListState::Filled);
  // The store is unchanged since the last probe, so only capture and menu run. There is no render,
  // no probe and no generation bump.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"capture", "menu"}));
  EXPECT_EQ(generation, 2u);  // the probes started by the first call may still deliver

  Add("Two", "http://a.test/2");
  list.UpdateMemo(LinkListState::Filled);
  // A new record changes the digest, so the full cycle runs and the counter moves from 2 to 3.
  EXPECT_EQ(generation, 3u);

  view.calls.clear();
  list.UpdateMemo(LinkListState::Untouched);  // other modes refresh only the menu
  EXPECT_EQ(view.calls, (std::vector<std::string>{"menu"}));
  EXPECT_EQ(generation, 3u);

  view.calls.clear();
  list.UpdateMemo(LinkListState::Emptied);
  // Emptied shows the empty pane and bumps the generation. ProbedSnapshot is reset to a
  // default-constructed digest.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"empty", "menu"}));
  EXPECT_EQ(generation, 4u);
  EXPECT_EQ(list.ProbedSnapshot, StoreDigest{});
}

TEST_F(LinkListTest, BuildShownLinksTrimsAndNumbers) {
  // AssignLines bypasses AddMediaLink, so the padding reaches the store and BuildShownLinks must
  // trim it. The 17 lines make two full 8-line records plus one stray line.
  list.PageLinks.AssignLines({" A ", " i ", " http://a.test/x ", "1:00", " 12 ", "p", "-", "flv",  //
                              "B", "", "http://a.test/y", "", "", "p", "-", "",                    //
                              "partial"});
  list.BuildShownLinks();
  ASSERT_EQ(list.ShownLinks.size(), 2u);  // the partial record is ignored
  EXPECT_EQ(list.ShownLinks[0].Title, "A");
  // Besides the trimmed fields, the row carries its store position 0 and the page address,
  // alternative address and kind.
  EXPECT_EQ(list.ShownLinks[0], (ShownRow{"A", "i", "http://a.test/x", "1:00", "12", 0, "p", "-", "flv"}));
  EXPECT_EQ(list.ShownLinks[1].Position, 1u);
  EXPECT_EQ(list.AllShownLinks.size(), 2u);
}

TEST_F(LinkListTest, IdentityRulesKeepTheLastOfEachGroup) {
  // Rows are built straight into ShownLinks, so RemoveIdenticalRows filters rows alone without
  // touching the store.
  struct Row {
    std::string title, info, duration, size, kind;
  };
  struct Case {
    const char* name;
    IdentityRule rule;
    std::vector<Row> rows;
    std::vector<std::string> kept;  // captions
  };
  // The expected captions show that a row is dropped whenever a later row matches it. Example for
  // ByTitleOrDuration with A 1:00, A 2:00, B 2:00: the first A matches the second A by title, the
  // second A matches B by duration, so only B stays. Title plus info is compared as one string:
  // "ab"+"c" and "a"+"bc" both give "abc", while "a"+"b" differs. Empty durations never match.
  // Kinds compare without case ("FLV" equals "flv"). Rows with size 99000000000, kind "-" or empty
  // size never match.
  const std::vector<Case> cases = {
      {"three identical: only the last",
       IdentityRule::ByTitle,
       {{"A", "x", "", "", ""}, {"a", "X", "", "", ""}, {"A", "x", "", "", ""}},
       {"A"}},
      {"title joins info without separator",
       IdentityRule::ByTitle,
       {{"ab", "c", "", "", ""}, {"a", "bc", "", "", ""}, {"a", "b", "", "", ""}},
       {"a", "a"}},
      {"Cyrillic titles ignore case",
       IdentityRule::ByTitle,
       {{"Песня", "", "", "", ""}, {"ПЕСНЯ", "", "", "", ""}},
       {"ПЕСНЯ"}},
      {"equal durations",
       IdentityRule::ByDuration,
       {{"A", "", "3:45", "", ""}, {"B", "", "3:45", "", ""}, {"C", "", "", "", ""}, {"D", "", "", "", ""}},
       {"B", "C", "D"}},
      {"title or duration: different titles, same duration",
       IdentityRule::ByTitleOrDuration,
       {{"A", "", "1:00", "", ""},
        {"B", "", "1:00", "", ""},
        {"C", "", "2:00", "", ""},
        {"c", "", "", "", ""}},
       {"B", "c"}},
      {"title or duration is not transitive",
       IdentityRule::ByTitleOrDuration,
       {{"A", "", "1:00", "", ""}, {"A", "", "2:00", "", ""}, {"B", "", "2:00", "", ""}},
       {"B"}},
      {"size and kind",
       IdentityRule::BySizeAndKind,
       {{"A", "", "", "100", "FLV"}, {"B", "", "", "100", "flv"}, {"C", "", "", "100", "mp4"}},
       {"B", "C"}},
      {"markers never identical",
       IdentityRule::BySizeAndKind,
       {{"A", "", "", "99000000000", "flv"},
        {"B", "", "", "99000000000", "flv"},
        {"C", "", "", "5", "-"},
        {"D", "", "", "5", "-"},
        {"E", "", "", "", "mp3"},
        {"F", "", "", "", "mp3"}},
       {"A", "B", "C", "D", "E", "F"}},
  };
  for (const auto& c : cases) {
    // Cleared for each case so the cases do not leak rows into each other.
    list.ShownLinks.clear();
    for (const auto& r : c.rows) {
      ShownRow row;
      row.Title = r.title;
      row.Info = r.info;
      row.Duration = r.duration;
      row.Size = r.size;
      row.Kind = r.kind;
      list.ShownLinks.push_back(row);
    }
    bool changed = list.RemoveIdenticalRows(c.rule);
    EXPECT_EQ(ShownCaptions(), c.kept) << c.name;
    // The result is true exactly when some row was dropped.
    EXPECT_EQ(changed, c.kept.size() != c.rows.size()) << c.name;
  }
}

TEST_F(LinkListTest, SortsFlipDirectionAndResetTheOthers) {
  struct Row {
    std::string title, duration, size;
  };
  for (const Row& r : std::vector<Row>{{"b", "1:05", "5000000000"},
                                       {"C", "", "99000000000"},
                                       {"a", "0:59", ""},
                                       {"d", "10:00", "300"},
                                       {"e", "2:00", "x1"}}) {
    // Size 5000000000 needs 64 bits. "x1" is non-numeric and "" is empty, so both sort as 0.
    Add(r.title, "http://a.test/" + r.title, r.duration, r.size);
  }
  list.BuildShownLinks();
  using V = std::vector<std::string>;
  // Sizes are 64-bit; empty and non-numeric count as 0; the unknown size follows all known ones
  // in either direction.
  list.Sort(SortKey::Size);
  // Ascending: a and e (both 0), d 300, b 5000000000, then C with the size that stays last.
  EXPECT_EQ(ShownCaptions(), (V{"a", "e", "d", "b", "C"}));
  list.Sort(SortKey::Size);
  // Descending flips the known sizes, but C stays last.
  EXPECT_EQ(ShownCaptions(), (V{"b", "d", "a", "e", "C"}));
  // Each sort negates its own entry and sorts by it, 1 ascending and -1 descending. So the size
  // entry went -1 → 1 → -1.
  EXPECT_EQ(list.SortDirections, (std::array<int, 3>{-1, -1, -1}));

  // After a size sort the duration sort starts ascending; the row without a duration keeps its
  // place.
  list.Sort(SortKey::Duration);
  // The duration entry goes from -1 to 1 and the sort ascends.
  EXPECT_EQ(list.SortDirections, (std::array<int, 3>{-1, -1, 1}));
  // Durations compare as times, not text: "10:00" comes after "2:00".
  EXPECT_EQ(ShownCaptions(), (V{"a", "b", "e", "d", "C"}));
  list.Sort(SortKey::Duration);
  EXPECT_EQ(ShownCaptions(), (V{"d", "e", "b", "a", "C"}));

  list.Sort(SortKey::Performer);
  // Titles compare without case, so "C" falls between "b" and "d".
  EXPECT_EQ(ShownCaptions(), (V{"a", "b", "C", "d", "e"}));
  // Sorting by performer resets the duration entry to -1, so the next duration sort ascends again.
  EXPECT_EQ(list.SortDirections, (std::array<int, 3>{-1, 1, -1}));

  // The store keeps insertion order: a rebuild restores it.
  list.BuildShownLinks();
  // Sorts reorder only ShownLinks. A rebuild from the store restores insertion order.
  EXPECT_EQ(ShownCaptions(), (V{"b", "C", "a", "d", "e"}));
}

TEST_F(LinkListTest, RemoveLinkDropsEveryRecordAndRowOfThatAddress) {
  Add("A", "http://a.test/1");
  Add("B", "http://a.test/2");
  list.RemoveIdentical = false;
  // With the duplicate check off, C is a second record for A's address.
  Add("C", "http://a.test/1");
  list.UpdateMemo(LinkListState::Filled);
  // -1 means no row, and 7 is beyond the three rows. Both are ignored and the store keeps 3
  // records.
  list.RemoveLink(-1);
  list.RemoveLink(7);
  EXPECT_EQ(list.PageLinks.RecordCount(), 3u);

  // Shown row 2 is C. Its address is also A's, so both records go and only B is left.
  list.RemoveLink(2);
  EXPECT_EQ(list.PageLinks.RecordCount(), 1u);
  EXPECT_EQ(list.PageLinks.Field(0, LinkField::Title), "B");
  EXPECT_EQ(ShownCaptions(), (std::vector<std::string>{"B"}));
  EXPECT_EQ(list.AllShownLinks.size(), 1u);
  EXPECT_EQ(list.ShownLinks[0].Position, 0u);  // rebuilt, positions point at the store again
  EXPECT_EQ(list.State(), LinkListState::Filled);

  view.calls.clear();
  // Removing the last record empties the list: the empty pane, then the menu.
  list.RemoveLink(0);
  EXPECT_EQ(list.State(), LinkListState::Emptied);
  EXPECT_TRUE(list.PageLinks.Empty());
  EXPECT_EQ(view.calls, (std::vector<std::string>{"empty", "menu"}));
}

TEST_F(LinkListTest, ClearEmptiesEverything) {
  Add("A", "http://a.test/1");
  list.UpdateMemo(LinkListState::Filled);
  // The counter as left by the refresh, so the check below sees exactly one bump from Clear.
  auto before = generation.load();
  list.Clear();
  EXPECT_TRUE(list.PageLinks.Empty());
  EXPECT_TRUE(list.ShownLinks.empty());
  EXPECT_TRUE(list.AllShownLinks.empty());
  EXPECT_EQ(list.State(), LinkListState::Emptied);
  EXPECT_EQ(list.PreviousState(), LinkListState::Filled);
  EXPECT_EQ(generation, before + 1);
  // With nothing left, Clear is disabled.
  EXPECT_FALSE(list.MenuStateForList().clearEnabled);
}

// Whether the drop remembers the state before decides what an empty analysis shows afterwards:
// the empty pane, or nothing for a list that had been untouched.
TEST_F(LinkListTest, DroppingAnotherPagesLinksAndTheEmptyAnalysisAfter) {
  Add("A", "http://a.test/1");
  view.calls.clear();
  list.DropOtherPagesLinks("http://page.test/");  // the page's own records stay
  EXPECT_EQ(list.PageLinks.RecordCount(), 1u);
  // When nothing is dropped, no view hook runs.
  EXPECT_TRUE(view.calls.empty());

  list.DropOtherPagesLinks("http://other.test/");
  EXPECT_TRUE(list.PageLinks.Empty());
  EXPECT_EQ(list.State(), LinkListState::Emptied);
  EXPECT_EQ(list.PreviousState(), LinkListState::Filled);
  view.calls.clear();
  // The list was Filled before the drop, so an empty analysis shows the empty pane.
  list.RefreshAfterAnalysis();
  EXPECT_EQ(list.State(), LinkListState::Emptied);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"empty", "menu"}));

  // A new list sharing the same cache, generation and view, still Untouched.
  LinkList fresh{cache, generation, view};
  fresh.AddMediaLink("A", "", "http://a.test/1", "", "", "http://page.test/", "-", "", true);
  fresh.DropOtherPagesLinksKeepingPreviousState("http://other.test/");
  EXPECT_TRUE(fresh.PageLinks.Empty());
  EXPECT_EQ(fresh.PreviousState(), LinkListState::Untouched);
  view.calls.clear();
  // The remembered state is still Untouched, so only the menu is refreshed and the state reads
  // Untouched again.
  fresh.RefreshAfterAnalysis();
  EXPECT_EQ(fresh.State(), LinkListState::Untouched);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"menu"}));
}

TEST_F(LinkListTest, AFilledListRefreshesAfterAnalysisOnlyWhenTheStoreChanged) {
  Add("A", "http://a.test/1");
  list.RefreshAfterAnalysis();
  EXPECT_EQ(view.calls, (std::vector<std::string>{"capture", "render keeping scroll", "probe", "menu"}));
  view.calls.clear();
  list.RefreshAfterAnalysis();
  // Unlike UpdateMemo, an unchanged store after analysis calls no hook at all, not even the menu.
  EXPECT_TRUE(view.calls.empty());
}

TEST_F(LinkListTest, ToggleRemoveIdenticalAndChooseRule) {
  // Not state 2: the setting follows the check mark, nothing is written.
  list.ToggleRemoveIdentical(false);
  // The list is still Untouched at this point.
  EXPECT_FALSE(list.RemoveIdentical);
  EXPECT_TRUE(view.written.empty());

  Add("A", "http://a.test/1", "1:00");
  Add("B", "http://a.test/2", "1:00");
  list.UpdateMemo(LinkListState::Filled);
  // Choosing a rule turns filtering back on, stores the rule and re-filters: A and B share 1:00,
  // so B, the last, stays. It also writes true.
  list.ChooseIdentityRule(IdentityRule::ByDuration);
  EXPECT_TRUE(list.RemoveIdentical);
  EXPECT_EQ(list.Rule, IdentityRule::ByDuration);
  EXPECT_EQ(ShownCaptions(), (std::vector<std::string>{"B"}));
  EXPECT_EQ(view.written, (std::vector<bool>{true}));

  view.calls.clear();
  list.ToggleRemoveIdentical(false);
  EXPECT_EQ(ShownCaptions(), (std::vector<std::string>{"A", "B"}));
  // Turning filtering off rebuilds all rows between saving and restoring the pane's scroll, and
  // writes false.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"save", "render", "restore"}));
  EXPECT_EQ(view.written, (std::vector<bool>{true, false}));
  EXPECT_EQ(list.PageLinks.RecordCount(), 2u);  // the store is never filtered
}

TEST_F(LinkListTest, ProbeResultsUpdateRecordAndBothRows) {
  Add("A", "http://a.test/1");
  Add("B", "http://a.test/2");
  Add("C", "http://a.test/3");
  list.UpdateMemo(LinkListState::Filled);
  list.Sort(SortKey::Performer);
  // The second performer sort leaves rows in the order C, B, A, so a row index no longer equals
  // its store position.
  list.Sort(SortKey::Performer);  // descending: C, B, A

  // "-" as final address means no redirect: only the size and kind change.
  list.ApplyProbeResult(0, "-", "1234", "flv");
  // A redirect becomes Address, and the original address moves to AltAddress.
  list.ApplyProbeResult(1, "http://b.test/2", "99000000000", "-");
  // A final address equal to the record's own address leaves AltAddress alone. The store then
  // holds the values this test marks Failed.
  list.ApplyProbeResult(2, "http://a.test/3", "99000000000", "-");
  list.ApplyProbeResult(9, "-", "1", "mp3");  // no such record: ignored

  EXPECT_EQ(list.PageLinks.Record(0).Address, "http://a.test/1");
  EXPECT_EQ(list.PageLinks.Record(0).AltAddress, "-");
  EXPECT_EQ(list.PageLinks.Record(0).Size, "1234");
  EXPECT_EQ(list.PageLinks.Record(1).Address, "http://b.test/2");
  EXPECT_EQ(list.PageLinks.Record(1).AltAddress, "http://a.test/2");
  EXPECT_EQ(
      LinkMarkOf(list.PageLinks.Field(1, LinkField::AltAddress), list.PageLinks.Field(1, LinkField::Address)),
      LinkMark::Page);
  EXPECT_EQ(
      LinkMarkOf(list.PageLinks.Field(2, LinkField::AltAddress), list.PageLinks.Field(2, LinkField::Address)),
      LinkMark::Failed);
  EXPECT_EQ(
      LinkMarkOf(list.PageLinks.Field(0, LinkField::AltAddress), list.PageLinks.Field(0, LinkField::Address)),
      LinkMark::Plain);

  // AllShownLinks is indexed by store position. ShownLinks follows the sorted display, where A
  // (size 1234) is row 2.
  EXPECT_EQ(list.AllShownLinks[1].Address, "http://b.test/2");
  ASSERT_EQ(list.ShownLinks[1].Title, "B");
  EXPECT_EQ(list.ShownLinks[1].Address, "http://b.test/2");
  EXPECT_EQ(list.ShownLinks[1].AltAddress, "http://a.test/2");
  EXPECT_EQ(list.ShownLinks[2].Size, "1234");
}

// A page's address holding the separator once passed a false size and kind "exe" off as the
// probe result of another page's genuine address.
TEST_F(LinkListTest, AddressesThatWouldSplitAreNeverStored) {
  const std::string sep(FieldSeparator);
  const std::string genuine = "http://genuine.test/song.mp3";
  // Each address would span more than one store line, through the field separator or CR/LF, so
  // none is stored.
  for (const std::string& bad : {genuine + sep + "-" + sep + "666" + sep + "exe", genuine + "\r\n" + genuine,
                                 std::string("http://a.test/1\n"), std::string("http://a.test/\r1")})
    Add("Evil", bad);
  EXPECT_EQ(list.PageLinks.RecordCount(), 0u);

  Add("Song", genuine);
  list.UpdateMemo(LinkListState::Filled);
  // The separator-laden attempts above planted no size for the genuine address.
  EXPECT_EQ(list.ShownLinks[0].Size, "");
  ASSERT_EQ(view.probed.size(), 8u) << "the genuine address is still probed";
  EXPECT_EQ(view.probed[FieldLine(0, LinkField::Address)], genuine);

  // A redirect that could not be stored counts as none.
  list.ApplyProbeResult(0, "http://b.test/x" + sep + "1", "10", "mp3");
  list.ApplyProbeResult(0, "http://b.test/x\r\nevil", "10", "mp3");
  // Both redirects hold a separator or line break and are ignored: Address and AltAddress stay as
  // they were.
  EXPECT_EQ(list.PageLinks.Record(0).Address, genuine);
  EXPECT_EQ(list.PageLinks.Record(0).AltAddress, "-");
  EXPECT_EQ(list.ShownLinks[0].Address, genuine);
}

TEST_F(LinkListTest, MainMenuState) {
  EXPECT_FALSE(list.MenuStateForList().sortEnabled);
  EXPECT_FALSE(list.MenuStateForList().findInCacheEnabled);
  Add("A", "http://a.test/1");
  list.UpdateMemo(LinkListState::Filled);
  // Sorting needs at least two rows. Finding in the cache needs one.
  EXPECT_FALSE(list.MenuStateForList().sortEnabled);  // one row
  EXPECT_TRUE(list.MenuStateForList().findInCacheEnabled);
  Add("B", "http://a.test/2");
  list.UpdateMemo(LinkListState::Filled);
  EXPECT_TRUE(list.MenuStateForList().sortEnabled);
}

TEST(MediaKinds, Membership) {
  EXPECT_TRUE(IsMediaKind("flv"));
  EXPECT_TRUE(IsMediaKind("wmv"));
  EXPECT_FALSE(IsMediaKind(""));
  // Only whole kind names count, so the prefix "fl" of "flv" is refused.
  EXPECT_FALSE(IsMediaKind("fl"));
}

}  // namespace
}  // namespace korvane
