#pragma once
// The downloads window: one per process, a tool window with a row per download, newest first,
// and the row's buttons. Its title shows the overall percentage while downloads run.
#include <QWidget>
#include <cstdint>

class QTableWidget;

namespace korvane::shell {

class DownloadCenter;

class DownloadsWindow : public QWidget {
  Q_OBJECT
 public:
  explicit DownloadsWindow(DownloadCenter& center);

  QTableWidget* Table() const { return table_; }
  // The table row of a download, -1 when it is not listed.
  int RowOf(std::uint64_t id) const;

 private:
  void Rebuild();
  void Refresh(std::uint64_t id);
  void RefreshTitle();

  DownloadCenter& center_;
  QTableWidget* table_ = nullptr;
};

}  // namespace korvane::shell
