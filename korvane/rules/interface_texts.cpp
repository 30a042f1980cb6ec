/*
 * Holds the main window's text table and resolves it through an IniReader callback. Each row gives
 * an ini section and key, the component it feeds, a built-in fallback and a suffix. ReadRow turns
 * one row into its text. ReadInterfaceTexts reads every row into a map keyed by component, then
 * fills the components that copy another's text. ReadInterfaceText reads a single row on demand,
 * and EmptyPaneWithWarning splices a warning into the empty-pane page.
 */
#include "korvane/rules/interface_texts.h"

#include <utility>

#include "common/ini_file.h"

namespace korvane::rules {

// A function-local static built on the first call, so every caller walks the same rows in the same
// order.
const std::vector<TextRow>& MainWindowTextRows() {
  using U = TextUse;
  // A row with a null fallback ("empt") takes the caller's emptyPaneDefault, and a row with a null
  // section is never read from the file. The suffix is added even to a text the file supplies.
  static const std::vector<TextRow> rows = {
      {"tlbr", "back", "BtnBack", U::Caption, "Назад", "  "},
      {"tlbr", "forw", "BtnForward", U::Hint, "Вперед", ""},
      {"tlbr", "stop", "BtnStop", U::Hint, "Стоп", ""},
      {"tlbr", "refr", "BtnRefresh", U::Hint, "Обновить", ""},
      {"tlbr", "drml", "BtnDramlet", U::Hint, "Dramlet...", ""},
      {"tlbr", "vntr", "BtnVantrel", U::Hint, "Vantrel...", ""},
      {"tlbr", "addr", "AddressLabel", U::Caption, "Адрес:", ""},
      {"tlbr", "gobn", "BtnGo", U::Caption, "Переход", " "},
      {"tlbr", "favb", "FavoriteBtn", U::Caption, "Избранное", ""},

      {"mm", "mmf", "mmf", U::Caption, "Файл", ""},
      {"mm", "mmfn", "N40", U::Caption, "Новое окно", ""},
      {"mm", "mmf0", "mmf0", U::Caption, "Открыть...", ""},
      {"mm", "mmf1", "mmf1", U::Caption, "Выход", ""},
      {"mm", "mme", "mme", U::Caption, "Правка", ""},
      {"mm", "mme1", "mme1", U::Caption, "Искать", ""},
      {"mm", "mme2", "mme2", U::Caption, "Искать", ""},
      {"mm", "mmdml", "Dml", U::Caption, "Использовать Dramlet", ""},
      {"mm", "mmrght1", "right1", U::Caption, "Отображать справа", ""},
      {"mm", "mm32", "N32", U::Caption, "Упорядочить по", ""},
      {"mm", "mm27", "N27", U::Caption, "Размеру", ""},
      {"mm", "mm17", "N17", U::Caption, "Исполнителю", ""},
      {"mm", "mm18", "N18", U::Caption, "Продолжительности", ""},
      {"mm", "mm2", "N2", U::Caption, "Убирать идентичные", ""},
      {"mm", "mm24", "N24", U::Caption, "Считать идентичными", ""},
      {"mm", "mm23", "N23", U::Caption, "Продолжительности", ""},
      {"mm", "mm16", "N16", U::Caption, "Названию", ""},
      {"mm", "mm15", "N15", U::Caption, "Названию или продолжительности", ""},
      {"mm", "mm33", "N33", U::Caption, "Размеру", ""},
      {"mm", "mm52", "N1", U::Caption, "Окно ссылок", ""},
      {"mm", "mmch", "N8", U::Caption, "Найти в кэше", ""},
      {"mm", "mmbwiekrv", "KRVIE1", U::Caption, "IE/Korvane", ""},
      {"mm", "mmbwoper", "Opera3", U::Caption, "Opera", ""},
      {"mm", "mmbwmozilla", "Mozilla2", U::Caption, "Mozilla", ""},
      {"mm", "mmbwchrome", "Chrome3", U::Caption, "Chrome", ""},
      {"mm", "mmbwtmp", "mmbwtmp", U::Text, "(только видео)", ""},
      {"mm", "mmcl", "N14", U::Caption, "Очистить кэш", ""},
      {"mm", "mm57", "N57", U::Caption, "Очистить лист", ""},
      {"mm", "mm64", "N64", U::Caption, "Транслировать трафик", ""},
      {"mm", "mmkrvie", "Korvane41", U::Caption, "IE/Korvane в папку ...", ""},
      {"mm", "mmoper", "Opera41", U::Caption, "Opera в папку ...", ""},
      {"mm", "mm65", "N65", U::Caption, "Остановить трансляцию", ""},
      {"mm", "mm41", "N41", U::Caption, "Обновить", ""},
      {"mm", "mmstt", "NStt", U::Caption, "Страницы и поиск...", ""},
      {"mm", "mmh", "mmh", U::Caption, "Справка", ""},
      {"mm", "mmh1", "mmh1", U::Caption, "Помощь", ""},
      {"mm", "mmh3", "mmh3", U::Caption, "F.A.Q ...", ""},
      {"mm", "mmh4", "mmh4", U::Caption, "О программе", ""},
      {"mm", "mmgo", "N46", U::Caption, "Переход", ""},
      {"mm", "gomn", "N47", U::Caption, "На главную", ""},
      {"mm", "fvid", "N48", U::Caption, "Поиск видео", ""},
      {"mm", "faud", "N53", U::Caption, "Поиск аудио", ""},
      {"mm", "websch", "N26", U::Caption, "Веб поиск", ""},
      {"mm", "sosial", "N34", U::Caption, "Социальные", ""},
      {"mm", "exclus", "N44", U::Caption, "Эксклюзивное", ""},
      {"mm", "videom", "N55", U::Caption, "Больше видео", ""},
      {"mm", "audiom", "N56", U::Caption, "Больше музыки", ""},

      {"cxtmnu", "cxt1", "N20", U::Caption, "Копировать", ""},
      {"cxtmnu", "cxt0", "N3", U::Caption, "Копировать адрес", ""},
      {"cxtmnu", "cxt4", "N38", U::Caption, "Открыть...", ""},
      {"cxtmnu", "cxt2", "N50", U::Caption, "Удалить из списка", ""},
      {"cxtmnu", "addfav", "N5", U::Caption, "Добавить в избранное...", ""},
      {"cxtmnu", "upfav", "N9", U::Caption, "Упорядочить избранное...", ""},

      {"bdy", "empt", "empt", U::Text, nullptr, ""},
      {"bdy", "hnt", "hnt", U::Text, "скачать", ""},
      {"bdy", "hntop", "hntop", U::Text, "открыть...", ""},
      // Asked before this window takes the traffic capture over from another one.
      {"bdy", "trnswar", "trnswar", U::Text,
       "Возможно трансляция траффика уже ведется с другого окна Korvane______Хотите транслировать с этого "
       "окна?___",
       ""},

      {"win", "ys", "ys", U::Text, "Да", ""},
      {"win", "no", "no", U::Text, "Нет", ""},
      {"win", "war", "war", U::Text, "Внимание!", ""},
      // Why the traffic watcher is off: the head, ": ", then one reason.
      {"win", "snfoff", "snfoff", U::Text, "Наблюдение за трафиком выключено", ""},
      {"win", "snfprg", "snfprg", U::Text, "нет программы захвата korvane-sniffer", ""},
      {"win", "snfprm", "snfprm", U::Text, "нет прав на захват пакетов", ""},
      {"win", "snffl", "snffl", U::Text, "захват пакетов не удался", ""},
      {"win", "snfend", "snfend", U::Text, "программа захвата завершилась", ""},

      // Status-bar messages.
      {"stbr", "nfnd", "NotFound", U::Text, "Не найдено", ""},
      {"stbr", "nrun", "NotStarted", U::Text, "Не удалось запустить", ""},
      // "%1": the number of running downloads.
      {nullptr, nullptr, "RunningDownloads", U::Text, "Загрузки: %1", ""},

      // The open-file dialog's filters.
      {nullptr, nullptr, "OpenFileFilter", U::Text,
       "Файлы Интернета (*.htm *.html *.xml);;Графика (*.swf *.jpeg *.jpg *.gif *.png *.bmp);;Все файлы (*)", ""},
  };
  return rows;
}

// Uses find rather than the map's own operator[], so an unknown name returns "" without being
// inserted.
std::string InterfaceTexts::operator[](const std::string& target) const {
  auto it = byTarget.find(target);
  return it == byTarget.end() ? std::string() : it->second;
}

namespace {

std::string ReadRow(const TextRow& row, const IniReader& read, const std::string& emptyPaneDefault) {
  // For example, the Back row read from an empty file gives "Назад" plus its suffix, "Назад  ".
  // When section is null the reader is not called at all.
  const std::string fallback = row.fallback ? row.fallback : emptyPaneDefault;
  return (row.section ? read(row.section, row.key, fallback) : fallback) + row.suffix;
}

}  // namespace

// The lambda holds a reference to ini, so the IniFile must outlive every copy of the returned
// reader.
IniReader ReaderOf(const IniFile& ini) {
  return [&ini](const std::string& section, const std::string& key, const std::string& fallback) {
    return ini.ReadString(section, key, fallback);
  };
}

// Returns the first row with this target. Names that only exist as copies made by
// ReadInterfaceTexts have no row and read as empty here.
std::string ReadInterfaceText(const IniReader& read, std::string_view target, const std::string& emptyPaneDefault) {
  for (const auto& row : MainWindowTextRows())
    if (row.target == target) return ReadRow(row, read, emptyPaneDefault);
  return {};
}

InterfaceTexts ReadInterfaceTexts(const IniReader& read, const std::string& emptyPaneDefault) {
  InterfaceTexts t;
  // Every row is read before the copies below, so the copies take values already read from the
  // file, translations included.
  for (const auto& row : MainWindowTextRows()) t.byTarget[row.target] = ReadRow(row, read, emptyPaneDefault);
  auto& m = t.byTarget;
  // With the built-in texts this turns "Mozilla" into "Mozilla (только видео)".
  const std::string videoOnly = " " + m["mmbwtmp"];
  // The two menus that search the caches mark Mozilla and Chrome as video-only; the menu that
  // clears them does not.
  const std::pair<const char*, std::string> copies[] = {
      {"KRVIE", m["KRVIE1"]},
      {"IExplorer", m["KRVIE1"]},
      {"Opera2", m["Opera3"]},
      {"Opera1", m["Opera3"]},
      {"Mozilla1", m["Mozilla2"] + videoOnly},
      {"Mozilla3", m["Mozilla2"] + videoOnly},
      {"Chrome2", m["Chrome3"] + videoOnly},
      {"Chrome1", m["Chrome3"] + videoOnly},
      {"N39", m["N8"]},
      {"N22", m["N57"]},
      {"N11", m["N64"]},
      {"N21", m["N65"]},
      {"Korvane4", m["Korvane41"]},
      {"Opera4", m["Opera41"]},
  };
  // Assigned after all rows are read, so each copy gets its source's final text.
  for (const auto& [target, text] : copies) m[target] = text;
  return t;
}

std::string EmptyPaneWithWarning(std::string_view page, std::string_view makerSite) {
  static constexpr std::string_view kMarker = "F.A.Q</a>.";
  const std::string warning = "<br>В случае появления ошибок установите <a href=\"" + std::string(makerSite) +
                              "/faq.htm\" target=\"_blank\">более позднюю</a> версию MS IE";
  // Only the first occurrence of the marker counts.
  const auto pos = page.find(kMarker);
  // Without a marker, the marker text itself is appended ahead of the warning.
  if (pos == std::string_view::npos) return std::string(page) + " " + std::string(kMarker) + warning;
  // Bytes up to the blank, control characters included, are trimmed from both ends of the part
  // before the marker. It is then joined with one blank, so "  <p>x  F.A.Q</a>.</p>" becomes "<p>x
  // F.A.Q</a>." plus the warning and "</p>".
  std::string_view before = page.substr(0, pos);
  while (!before.empty() && static_cast<unsigned char>(before.front()) <= ' ') before.remove_prefix(1);
  while (!before.empty() && static_cast<unsigned char>(before.back()) <= ' ') before.remove_suffix(1);
  // The text after the marker is kept as it is, untrimmed.
  return std::string(before) + " " + std::string(kMarker) + warning +
         std::string(page.substr(pos + kMarker.size()));
}

}  // namespace korvane::rules
