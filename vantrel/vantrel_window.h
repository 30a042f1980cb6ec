#pragma once
// Vantrel's main window: one browser cache listed with time, type and size, narrowed by kind,
// size and age, and copied out or deleted. Scans, copies and clears run on the UI thread under
// the progress window, whose message pump lets Stop, Esc and closing reach them.
#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "cachesearch/cache_folder.h"
#include "cachesearch/cache_scan.h"
#include "cachesearch/filter_settings.h"
#include "cachesearch/list_sorting.h"
#include "cachesearch/signatures.h"
#include "common/ini_file.h"
#include "vantrel/vantrel_commands.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace cachesearch {
class CacheProgressWindow;
}

namespace vantrel {

// Columns of the list; the last is the hidden byte size.
enum Column { NameColumn, TimeColumn, TypeColumn, SizeColumn, FolderColumn, RawSizeColumn };

class VantrelWindow : public QMainWindow {
  Q_OBJECT

 public:
  // programFolder holds cvstt.ini, stt.ini and sgn.txt; it ends with "/".
  explicit VantrelWindow(const std::string& programFolder, QWidget* parent = nullptr);
  ~VantrelWindow() override;

  // The file and folder dialogs; tests replace them. An empty answer cancels.
  std::function<QString(const QString& proposed, const QString& filter)> askSaveName;
  std::function<QString()> askFolder;

  // Commands, as the menus, buttons and keys run them.
  void ChooseBrowser(int kind);  // scans it
  void Scan();
  void Stop();
  void CopySelection();
  void DeleteSelectedRows();
  void DeleteSelectedFiles();
  void ClearCache(int kind);
  void SortByColumn(int column);
  void SelectAll();

  QTreeWidget* List() const { return list_; }
  cachesearch::CacheProgressWindow* Progress() const { return progress_.get(); }
  const cachesearch::CacheFilter& Filter() const { return filter_; }
  QString StatusText() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString Text(const char* section, const char* key, const char* fallback) const;
  void BuildMenus();
  void RunCommand(Command command, bool checked);
  void ShowAbout();
  void BuildToolBar();
  void BuildFilterBar();
  void BuildList();
  void ApplySettings();
  void SaveFilter();
  void FilterChanged();
  void SelectionChanged();
  void BeginWork(int mode);
  void EndWork();
  void AddRow(const cachesearch::CacheEntry& entry);
  void ShowError(const QString& text);
  void ShowBrowser();
  QString BrowserName(int kind) const;

  std::string programFolder_;
  korvane::IniFile texts_;
  korvane::IniFile settings_;
  cachesearch::SignatureList signatures_;
  cachesearch::CacheFilter filter_;
  bool saveOnChange_ = false;  // the kind list's mark: set once start-up is done
  bool closePending_ = false;
  int browser_ = -1;
  std::string folder_;
  // By column: Name, Time, Type, Size; the folder and the raw size do not sort.
  cachesearch::ColumnSorting sorting_{{cachesearch::SortKey::Name, cachesearch::SortKey::Time,
                                       cachesearch::SortKey::Type, cachesearch::SortKey::Size,
                                       cachesearch::SortKey::None, cachesearch::SortKey::None}};
  QString lastSaveFilter_ = QStringLiteral("*");  // the save dialog's, kept while a type gives none
  std::unique_ptr<VantrelCommands> commands_;
  std::array<QAction*, cachesearch::kBrowserKinds> browserButtons_{};  // the tool bar's, shown or not
  QComboBox *kindBox_ = nullptr, *sizeBox_ = nullptr, *ageBox_ = nullptr;
  QLineEdit *sizeEdit_ = nullptr, *ageEdit_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QLabel *statusIcon_ = nullptr, *statusText_ = nullptr;
  std::unique_ptr<cachesearch::CacheProgressWindow> progress_;
};

}  // namespace vantrel
