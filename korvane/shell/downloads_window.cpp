/*
 * Shows the download center's rows in a table and keeps it in step with the center's signals.
 * Rebuild recreates every table row when rows are added or removed, and Refresh rewrites one row's
 * cells when that download changes. Refresh needs Rebuild to have created the cells first, so it
 * returns quietly for a row the table does not hold yet. Each row's buttons call the matching
 * center method with that row's id. The window title shows the overall percentage while anything
 * runs.
 */
#include "korvane/shell/downloads_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "korvane/links/pane_page.h"
#include "korvane/shell/downloads.h"

namespace korvane::shell {
namespace {

// The table's column order; Columns is the count, 7, used to size the table.
enum Column {
  NameColumn,
  ProgressColumn,
  SizeColumn,
  SpeedColumn,
  LeftColumn,
  StateColumn,
  ButtonsColumn,
  Columns
};

// name is the object name Refresh looks up to show or hide the button; act is the center's method
// a click calls with the row's id.
struct RowButton {
  const char* name;
  const char* text;
  void (DownloadCenter::*act)(std::uint64_t);
};
// Left-to-right order of each row's buttons; the names must match the ones Refresh passes to its
// show helper.
constexpr RowButton kButtons[] = {{"pause", "Пауза", &DownloadCenter::Pause},
                                  {"resume", "Продолжить", &DownloadCenter::Resume},
                                  {"cancel", "Отменить", &DownloadCenter::Cancel},
                                  {"retry", "Повторить", &DownloadCenter::Retry},
                                  {"open", "Открыть", &DownloadCenter::OpenFile},
                                  {"folder", "Показать в папке", &DownloadCenter::ShowInFolder},
                                  {"remove", "Убрать из списка", &DownloadCenter::Remove}};

QString SizeText(std::int64_t bytes) {
  return QString::fromStdString(FormatSize(std::to_string(bytes), UserDecimalSeparator()));
}

}  // namespace

// A parentless Qt::Tool widget is a top-level tool window; without WA_QuitOnClose, closing it does
// not count towards quitting the application.
DownloadsWindow::DownloadsWindow(DownloadCenter& center) : QWidget(nullptr, Qt::Tool), center_(center) {
  setObjectName(QStringLiteral("DownloadsWindow"));
  setAttribute(Qt::WA_QuitOnClose, false);
  table_ = new QTableWidget(0, Columns, this);
  table_->setHorizontalHeaderLabels({QStringLiteral("Файл"), QStringLiteral("Ход"), QStringLiteral("Размер"),
                                     QStringLiteral("Скорость"), QStringLiteral("Осталось"),
                                     QStringLiteral("Состояние"), QString()});
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
  table_->horizontalHeader()->setSectionResizeMode(ButtonsColumn, QHeaderView::ResizeToContents);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(table_);
  resize(900, 320);
  // Added or removed rows rebuild the whole table, a changed row refreshes just that row, and the
  // Rebuild below lists the rows already present.
  connect(&center_, &DownloadCenter::RowsChanged, this, &DownloadsWindow::Rebuild);
  connect(&center_, &DownloadCenter::RowChanged, this, &DownloadsWindow::Refresh);
  Rebuild();
}

// Table rows follow the center's row order because Rebuild fills them in that order, so the index
// in Rows() is also the table row.
int DownloadsWindow::RowOf(std::uint64_t id) const {
  const auto& rows = center_.Rows().Rows();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].id == id) return static_cast<int>(i);
  return -1;
}

// setItem and setCellWidget delete whatever the cell held before, so a rebuild leaves no widgets
// from the previous rows behind.
void DownloadsWindow::Rebuild() {
  const auto& rows = center_.Rows().Rows();
  table_->setRowCount(static_cast<int>(rows.size()));
  for (int i = 0; i < table_->rowCount(); ++i) {
    const std::uint64_t id = rows[static_cast<std::size_t>(i)].id;
    for (int c : {NameColumn, SizeColumn, SpeedColumn, LeftColumn, StateColumn})
      table_->setItem(i, c, new QTableWidgetItem());
    auto* bar = new QProgressBar;
    bar->setRange(0, 100);
    table_->setCellWidget(i, ProgressColumn, bar);
    auto* buttons = new QWidget;
    // The lambda captures id by value, so a button keeps acting on its own download until the next
    // rebuild replaces it.
    buttons->setProperty("downloadId", QVariant::fromValue<qulonglong>(id));
    auto* box = new QHBoxLayout(buttons);
    box->setContentsMargins(2, 0, 2, 0);
    box->setSpacing(2);
    for (const RowButton& button : kButtons) {
      auto* b = new QToolButton(buttons);
      b->setObjectName(QString::fromLatin1(button.name));
      b->setText(QString::fromUtf8(button.text));
      box->addWidget(b);
      connect(b, &QToolButton::clicked, this, [this, id, act = button.act] { (center_.*act)(id); });
    }
    table_->setCellWidget(i, ButtonsColumn, buttons);
    Refresh(id);
  }
  RefreshTitle();
}

void DownloadsWindow::Refresh(std::uint64_t id) {
  const int i = RowOf(id);
  const rules::DownloadRow* row = center_.Rows().Find(id);
  // The checks cover a RowChanged that arrives before the RowsChanged for a new row, while the
  // table still lacks that row or its items.
  if (i < 0 || !row || i >= table_->rowCount() || !table_->item(i, NameColumn)) return;
  table_->item(i, NameColumn)->setText(QString::fromStdString(row->name));
  table_->item(i, NameColumn)->setToolTip(QString::fromStdString(row->path));
  // A negative total means the size is unknown, so only the received size is shown; otherwise the
  // text is "received / total".
  const QString got = SizeText(row->received);
  table_->item(i, SizeColumn)
      ->setText(row->total >= 0 ? got + QStringLiteral(" / ") + SizeText(row->total) : got);
  // A running stream save with a known segment count shows its segments instead of the total, for
  // example received size followed by "(3/10)".
  if (row->stream && row->state == rules::DownloadState::Running && row->segmentsTotal > 0)
    table_->item(i, SizeColumn)
        ->setText(got + QStringLiteral(" (%1/%2)").arg(row->segmentsDone).arg(row->segmentsTotal));
  const bool running = row->state == rules::DownloadState::Running;
  table_->item(i, SpeedColumn)
      ->setText(running && row->bytesPerSecond > 0
                    ? SizeText(static_cast<std::int64_t>(row->bytesPerSecond)) + QStringLiteral("/с")
                    : QString());
  table_->item(i, LeftColumn)->setText(QString::fromStdString(rules::TimeLeftText(*row)));
  table_->item(i, StateColumn)->setText(QString::fromStdString(rules::DownloadStateText(*row)));
  if (auto* bar = qobject_cast<QProgressBar*>(table_->cellWidget(i, ProgressColumn))) {
    const int percent = rules::RowPercent(*row);
    // A 0..0 range makes QProgressBar show a busy indicator, but only while the download runs; an
    // unknown percent on a stopped row gives an empty 0..100 bar.
    bar->setRange(0, percent < 0 && running ? 0 : 100);  // busy while the size is unknown
    bar->setValue(std::max(percent, 0));
  }
  if (QWidget* buttons = table_->cellWidget(i, ButtonsColumn)) {
    const rules::RowButtons on = rules::ButtonsFor(*row);
    auto show = [buttons](const char* name, bool visible) {
      if (auto* b = buttons->findChild<QToolButton*>(QString::fromLatin1(name))) b->setVisible(visible);
    };
    show("pause", on.pause);
    show("resume", on.resume);
    show("cancel", on.cancel);
    show("retry", on.retry);
    show("open", on.open);
    show("folder", on.folder);
    // Remove is always offered, whatever state the row is in.
    show("remove", true);
  }
  RefreshTitle();
}

// The percentage appears only when it is known (not negative) and at least one download is
// running.
void DownloadsWindow::RefreshTitle() {
  const int percent = center_.Rows().OverallPercent();
  setWindowTitle(percent >= 0 && center_.Rows().RunningCount() > 0
                     ? QStringLiteral("%1% — Загрузки").arg(percent)
                     : QStringLiteral("Загрузки"));
}

}  // namespace korvane::shell
