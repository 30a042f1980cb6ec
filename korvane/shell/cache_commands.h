#pragma once
// Korvane's "find in cache" and "clear cache": the cache files whose body size equals a listed
// link's size are saved under the links' titles; a clear deletes a browser's cache files. Both
// run on the UI thread under the progress window; Esc anywhere in the main window cancels.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cachesearch/find_by_size.h"
#include "cachesearch/gui/cache_progress_window.h"

class QFileDialog;
class QMainWindow;

namespace korvane {
class IniFile;
}

namespace korvane::shell {

class MainWindow;

class CacheCommands : public QObject {
  Q_OBJECT

 public:
  // What the commands ask of the main window.
  struct Window {
    std::function<void(std::function<void(int)>)> focusedRow;      // GetID: the pane's focused row or -1
    std::function<std::vector<cachesearch::SaveRow>()> shownRows;  // ShownLinks, in list order
    std::function<std::string(int kind)> cacheFolder;
  };

  CacheCommands(QMainWindow& window, const cachesearch::ProgressTexts& texts, Window hooks);
  ~CacheCommands() override;

  // IExplorerClick and KRVIE1Click, with the item's BrowserKind. Inert while the window works.
  void FindInCache(int kind);
  void ClearCache(int kind);

  // The dialogs; tests replace them. An empty answer cancels.
  std::function<QString(const QString& proposed, const QString& filter)> askSaveName;
  std::function<QString()> askFolder;
  std::function<bool(const QString& path)> confirmOverwrite;  // a name the extension rule made
  std::function<void(const QString& text)> showError;

  cachesearch::CacheProgressWindow& Progress() { return *progress_; }
  // The one folder dialog of the window, shared with traffic capture.
  QFileDialog& FolderDialog() { return *folderDialog_; }

 private:
  void Search(const std::string& folder);
  void Copy(const std::vector<std::string>& sources, const std::vector<std::string>& targets,
            std::int64_t total);

  QMainWindow& window_;
  Window hooks_;
  QString copyText_;
  std::unique_ptr<cachesearch::CacheProgressWindow> progress_;
  QFileDialog* folderDialog_;
  std::vector<cachesearch::SaveRow> rows_;
  int focused_ = -1;
};

// Builds the commands for a main window, with its texts from FINI.ini [SCCForm], and handles the
// table's Cache rows with them. The window owns the result.
CacheCommands* InstallCacheCommands(MainWindow& window, IniFile& settings);

}  // namespace korvane::shell
