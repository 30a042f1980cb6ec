/*
 * Tests the text table through an in-memory IniReader. It covers built-in defaults and suffixes,
 * file values overriding them and feeding the copied captions, one text read alone, and the
 * warning spliced into the empty-pane page.
 */
#include "korvane/rules/interface_texts.h"

#include <gtest/gtest.h>

#include <map>

namespace korvane::rules {
namespace {

// Values are keyed "section/key". Any other lookup returns the default passed in, as a missing ini
// key would.
IniReader FromMap(std::map<std::string, std::string> values) {
  return [values](const std::string& section, const std::string& key, const std::string& def) {
    auto it = values.find(section + "/" + key);
    return it == values.end() ? def : it->second;
  };
}

// With no file values, each text is its fallback plus suffix. "empt" is the page passed in, copies
// repeat their source, and an unknown name reads "".
TEST(InterfaceTexts, DefaultsWithoutAnyFile) {
  auto t = ReadInterfaceTexts(FromMap({}), "<page/>");
  EXPECT_EQ(t["BtnBack"], "Назад  ");
  EXPECT_EQ(t["BtnGo"], "Переход ");
  EXPECT_EQ(t["N40"], "Новое окно");
  EXPECT_EQ(t["mme2"], "Искать");
  EXPECT_EQ(t["empt"], "<page/>");
  EXPECT_EQ(t["ys"], "Да");
  EXPECT_EQ(t["N9"], "Упорядочить избранное...");
  // Copies.
  EXPECT_EQ(t["KRVIE"], "IE/Korvane");
  EXPECT_EQ(t["IExplorer"], "IE/Korvane");
  EXPECT_EQ(t["Mozilla1"], "Mozilla (только видео)");
  EXPECT_EQ(t["Chrome1"], "Chrome (только видео)");
  EXPECT_EQ(t["Mozilla2"], "Mozilla");
  EXPECT_EQ(t["N39"], "Найти в кэше");
  EXPECT_EQ(t["N21"], "Остановить трансляцию");
  EXPECT_EQ(t["Opera4"], "Opera в папку ...");
  EXPECT_EQ(t["NotFound"], "Не найдено");
  EXPECT_EQ(t["NotStarted"], "Не удалось запустить");
  EXPECT_EQ(t["nothing"], "");
}

// Overriding mmbwtmp changes the suffix of every video-only copy, while the source captions
// Mozilla2 and Chrome3 stay without it.
TEST(InterfaceTexts, FileValuesReplaceDefaultsAndFeedTheCopies) {
  auto t = ReadInterfaceTexts(FromMap({{"mm/mmbwtmp", "(video only)"},
                                       {"tlbr/back", "Back"},
                                       {"mm/mm57", "Clear list"},
                                       {"mm/mmbwiekrv", "Own"},
                                       {"stbr/nfnd", "Not found"}}),
                              "");
  EXPECT_EQ(t["BtnBack"], "Back  ");
  EXPECT_EQ(t["Mozilla3"], "Mozilla (video only)");
  EXPECT_EQ(t["Chrome2"], "Chrome (video only)");
  EXPECT_EQ(t["Chrome3"], "Chrome");  // the clear menu carries no suffix
  EXPECT_EQ(t["N22"], "Clear list");
  EXPECT_EQ(t["IExplorer"], "Own");
  EXPECT_EQ(t["NotFound"], "Not found");
}

TEST(InterfaceTexts, OneTextReadAlone) {
  // The "RunningDownloads" entry is never used: that row has no section, so the reader is not
  // consulted for it.
  const auto read = FromMap({{"win/ys", "Yes"}, {"bdy/empt", "<own/>"}, {"RunningDownloads", "x"}});
  EXPECT_EQ(ReadInterfaceText(read, "ys"), "Yes");
  EXPECT_EQ(ReadInterfaceText(read, "no"), "Нет");
  EXPECT_EQ(ReadInterfaceText(read, "BtnBack"), "Назад  ");
  EXPECT_EQ(ReadInterfaceText(FromMap({}), "empt", "<page/>"), "<page/>");
  EXPECT_EQ(ReadInterfaceText(read, "empt", "<page/>"), "<own/>");
  // Texts without a key in the file are the built-in ones.
  EXPECT_EQ(ReadInterfaceText(read, "RunningDownloads"), "Загрузки: %1");
  EXPECT_EQ(ReadInterfaceText(read, "KRVIE"), "");  // a copy, not a row
}

TEST(EmptyPaneWithWarning, InsertedAfterTheMarkerOrAppended) {
  const std::string site = "http://maker.test";
  const std::string warning =
      "<br>В случае появления ошибок установите <a href=\"http://maker.test/faq.htm\" "
      "target=\"_blank\">более позднюю</a> версию MS IE";
  EXPECT_EQ(EmptyPaneWithWarning("<p>Try <a href=x>the F.A.Q</a>.</p></td></tr></table></body></html>", site),
            "<p>Try <a href=x>the F.A.Q</a>." + warning + "</p></td></tr></table></body></html>");
  // Leading blanks and the run of blanks before the marker collapse to the single blank the
  // function inserts.
  EXPECT_EQ(EmptyPaneWithWarning("  <p>x  F.A.Q</a>.</p>", site), "<p>x F.A.Q</a>." + warning + "</p>");
  EXPECT_EQ(EmptyPaneWithWarning("<p>own page</p>", site), "<p>own page</p> F.A.Q</a>." + warning);
}

}  // namespace
}  // namespace korvane::rules
