/*
 * Wires the main window's find-in-cache and clear-cache commands to the cachesearch library under
 * its progress window. A find asks the links pane for its focused row and takes the wanted sizes
 * from the shown rows. It searches the browser's cache folder for files of those sizes, then saves
 * one found file under a chosen name or several into a chosen folder. The dialogs are replaceable
 * function members, set to Qt dialogs here. InstallCacheCommands builds the texts and window hooks
 * and routes the cache commands by an offset from their first command.
 */
#include "korvane/shell/cache_commands.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QShortcut>
#include <QTimer>
#include <optional>

#include "cachesearch/cache_folder.h"
#include "cachesearch/cache_walk.h"
#include "cachesearch/copy_engine.h"
#include "cachesearch/filter_settings.h"
#include "cachesearch/save_names.h"
#include "common/ini_file.h"
#include "korvane/shell/analysis_host.h"
#include "korvane/shell/links_pane.h"
#include "korvane/shell/main_window.h"
#include "korvane/shell/pane_controller.h"
#include "korvane/shell/window_commands.h"
#include "qtglue/text_conversion.h"

namespace korvane::shell {

using qtglue::Q;

// The object is parented to the window; the copy caption followed by a space is also handed to the
// progress window.
CacheCommands::CacheCommands(QMainWindow& window, const cachesearch::ProgressTexts& texts, Window hooks)
    : QObject(&window), window_(window), hooks_(std::move(hooks)), copyText_(texts.copy) {
  progress_ = std::make_unique<cachesearch::CacheProgressWindow>(texts, texts.copy + QLatin1Char(' '),
                                                                 cachesearch::CopyNaming::Target, &window);
  folderDialog_ = new QFileDialog(&window);
  folderDialog_->setFileMode(QFileDialog::Directory);
  // Directories only: this dialog picks the target folder when several files are found.
  folderDialog_->setOption(QFileDialog::ShowDirsOnly, true);
  askSaveName = [this](const QString& proposed, const QString& filter) {
    // Qt's own question before overwriting a file the user picked.
    return QFileDialog::getSaveFileName(&window_, QString(), proposed, filter);
  };
  askFolder = [this] {
    // Cancelling gives an empty path, which callers read as a cancel.
    return folderDialog_->exec() == QDialog::Accepted ? folderDialog_->selectedFiles().value(0) : QString();
  };
  confirmOverwrite = [this](const QString& path) {
    return QMessageBox::question(&window_, QString(), QStringLiteral("%1\n?").arg(path)) == QMessageBox::Yes;
  };
  showError = [this](const QString& text) { QMessageBox::warning(&window_, QString(), text); };
  // Window-wide shortcut: Esc cancels only while the progress window works and does nothing
  // otherwise.
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), &window, nullptr, nullptr, Qt::WindowShortcut);
  esc->setObjectName(QStringLiteral("CacheEsc"));
  connect(esc, &QShortcut::activated, this, [this] {
    if (progress_->Working()) progress_->Cancel();
  });
}

CacheCommands::~CacheCommands() = default;

void CacheCommands::FindInCache(int kind) {
  // Ignored while a cache job runs; the folder is resolved now and the search runs later through
  // RunDeferred.
  if (progress_->Working()) return;
  const std::string folder = hooks_.cacheFolder(kind);
  progress_->RunDeferred(cachesearch::ProgressMode::Search, kind, [this, folder] { Search(folder); });
}

void CacheCommands::ClearCache(int kind) {
  if (progress_->Working()) return;
  const std::string folder = hooks_.cacheFolder(kind);
  progress_->RunDeferred(cachesearch::ProgressMode::Clear, kind, [this, folder] {
    // A negative result means ClearCacheFolder refused the folder; only that case is reported.
    if (cachesearch::ClearCacheFolder(folder, progress_->Control(cachesearch::ProgressMode::Clear)) < 0)
      showError(QStringLiteral("%1: not a full folder path").arg(Q(folder)));
  });
}

void CacheCommands::Search(const std::string& folder) {
  // Lets the progress window appear before the wait below.
  QCoreApplication::processEvents();
  // GetID answers from the pane's page, and a page replaced meanwhile (a redraw after probing)
  // never answers: the search asks again until the page shown answers, pumping. The answer is
  // shared, as a late one may come after a cancelled search has returned.
  auto answer = std::make_shared<std::optional<int>>();
  // Only the first answer is kept; later answers from repeated asks are ignored.
  auto ask = [this, answer] {
    hooks_.focusedRow([answer](int row) {
      if (!*answer) *answer = row;
    });
  };
  // Asks again every 250 ms while no answer has come. The loop below sleeps until an event
  // arrives, so each tick or answer wakes it, and Esc ends the wait as well.
  QTimer again;
  again.setInterval(250);
  connect(&again, &QTimer::timeout, this, ask);
  ask();
  again.start();
  while (!*answer && progress_->Working()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  again.stop();
  // Cancelled while waiting: nothing more is done.
  if (!progress_->Working()) return;
  focused_ = **answer;
  rows_ = hooks_.shownRows();
  // The wanted sizes come from the shown rows and the focused row; with no sizes there is nothing
  // to search for.
  std::vector<std::string> wanted = cachesearch::WantedSizesOf(rows_, focused_);
  if (wanted.empty()) return;
  const std::vector<std::string> found =
      cachesearch::FindBySize(folder, wanted, progress_->Control(cachesearch::ProgressMode::Search));
  // A cancelled search ends here: nothing of what it met is copied.
  if (found.empty() || !progress_->Working()) return;
  // Copy mode is entered before any dialog, with a total of 0.
  progress_->EnterMode(cachesearch::ProgressMode::Copy, 0);
  QCoreApplication::processEvents();
  if (found.size() == 1) {
    const cachesearch::FoundFile f = cachesearch::SplitFound(found.front());
    // A single file is offered a name built from its size and the rows; without a proposal nothing
    // is saved.
    const auto proposal = cachesearch::KorvaneOneFile(f.size, rows_);
    if (!proposal) return;
    const QString chosen = askSaveName(Q(proposal->fileName), qtglue::FileDialogFilter(proposal->filter));
    if (chosen.isEmpty()) return;
    // The proposal's extension may be added to the chosen name, giving a name the dialog never
    // asked about.
    const std::string target = cachesearch::KorvaneChosenName(chosen.toStdString(), proposal->ext);
    // The dialog asked about the name it returned; a name the extension made is asked here.
    if (target != chosen.toStdString() && QFileInfo::exists(Q(target)) && !confirmOverwrite(Q(target)))
      return;
    // A size that is not a whole number counts as 0 bytes in the progress total.
    Copy({f.path}, {target}, cachesearch::WholeNumber(f.size).value_or(0));
  } else {
    const QString folderChosen = askFolder();
    if (folderChosen.isEmpty()) return;
    // Several files go into the chosen folder, with names and the byte total planned from the
    // rows.
    const cachesearch::CopyPlan plan =
        cachesearch::KorvaneSeveralFiles(found, rows_, folderChosen.toStdString());
    Copy(plan.sources, plan.targets, plan.total);
  }
}

void CacheCommands::Copy(const std::vector<std::string>& sources, const std::vector<std::string>& targets,
                         std::int64_t total) {
  // A cancel made during the dialogs stops here, before any copy.
  if (!progress_->Working()) return;
  const cachesearch::CopyResult r = progress_->CopyFiles(sources, targets, total);
  // filesCopied indexes the source that failed, shown with the error; the bound check keeps a
  // count equal to the file count from indexing past the end.
  if (r.status == cachesearch::CopyResult::Failed && r.filesCopied < sources.size())
    showError(QStringLiteral("%1\n%2").arg(Q(sources[r.filesCopied]), Q(r.error)));
}

CacheCommands* InstallCacheCommands(MainWindow& window, IniFile& settings) {
  // Each text is read from the SCCForm section, with the built-in caption as the fallback.
  auto text = [&settings](const char* key, const char* fallback) {
    return Q(settings.ReadString("SCCForm", key, fallback));
  };
  cachesearch::ProgressTexts texts;
  texts.search = text("sccsch", "Поиск");
  texts.copy = text("scccpy", "Копирование");
  texts.clear = text("sccclr", "Очистка кэша");
  texts.cancel = text("btnccl", "Отмена");
  CacheCommands::Window hooks;
  hooks.focusedRow = [&window](std::function<void(int)> done) {
    // The pane answers asynchronously with an anchor; only its row is passed on.
    window.Pane().Pane().GetID([done = std::move(done)](const PaneAnchor& anchor) { done(anchor.row); });
  };
  hooks.shownRows = [&window] {
    std::vector<cachesearch::SaveRow> rows;
    // Copies the shown links, in list order, into the library's row type.
    for (const ShownRow& r : window.Host().Links().ShownLinks)
      rows.push_back({r.Title, r.Info, r.Size, r.Kind});
    return rows;
  };
  hooks.cacheFolder = [](int kind) { return cachesearch::CacheFolder(kind); };
  auto* commands = new CacheCommands(window, texts, std::move(hooks));
  window.Commands().Handle(Handler::Cache, commands, [commands](Command command, bool) {
    const int c = static_cast<int>(command);
    const int find = static_cast<int>(Command::FindInCache0), clear = static_cast<int>(Command::ClearCache0);
    // Four commands from each base map to kinds 0 to 3: FindInCache0 + 2 calls FindInCache(2). Any
    // other command is ignored, and so is the bool.
    if (c >= find && c < find + 4)
      commands->FindInCache(c - find);
    else if (c >= clear && c < clear + 4)
      commands->ClearCache(c - clear);
  });
  return commands;
}

}  // namespace korvane::shell
