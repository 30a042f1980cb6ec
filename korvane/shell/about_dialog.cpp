/*
 * Widgets for the About window and a general message box. LinkLabel is a plain-text label that
 * swaps underline and cursor on hover and emits clicked. AboutDialog passes that click on as
 * SiteClicked and opens nothing itself. ShowMessageDialog builds a modal QMessageBox, relabels its
 * buttons in bit order and returns what exec gives back.
 */
#include "korvane/shell/about_dialog.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QEnterEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace korvane::shell {

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  // Plain text stops a caption that contains markup from being shown as rich text.
  setTextFormat(Qt::PlainText);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, QColor(0, 0, 0xCC));
  setPalette(p);
  // The label is underlined at rest. enterEvent and leaveEvent take the underline off and put it
  // back.
  Underline(true);
  setCursor(Qt::ArrowCursor);
}

void LinkLabel::Underline(bool on) {
  QFont f = font();
  f.setUnderline(on);
  setFont(f);
}

void LinkLabel::enterEvent(QEnterEvent* e) {
  Underline(false);
  setCursor(Qt::PointingHandCursor);
  QLabel::enterEvent(e);
}

void LinkLabel::leaveEvent(QEvent* e) {
  Underline(true);
  setCursor(Qt::ArrowCursor);
  QLabel::leaveEvent(e);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* e) {
  // Only a left-button release still inside the label counts, so pressing and then dragging off
  // does nothing.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
  QLabel::mouseReleaseEvent(e);
}

AboutDialog::AboutDialog(const QString& title, const QString& versionLine, const QString& site,
                         QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  version_ = new QLabel(versionLine, this);
  version_->setTextFormat(Qt::PlainText);
  QFont f = version_->font();
  f.setBold(true);
  // The version line is drawn bold at 1.4 times the inherited point size.
  f.setPointSizeF(f.pointSizeF() * 1.4);
  version_->setFont(f);
  version_->setAlignment(Qt::AlignCenter);
  layout->addWidget(version_);
  auto* link = new LinkLabel(site, this);
  link->setAlignment(Qt::AlignCenter);
  // The dialog only re-emits the click; whoever connects to SiteClicked decides what happens.
  connect(link, &LinkLabel::clicked, this, &AboutDialog::SiteClicked);
  layout->addWidget(link);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(box);
  setMinimumWidth(320);
}

int ShowMessageDialog(QWidget* parent, const QString& text, const QString& caption, int kind,
                      const QStringList& buttonCaptions, int buttons) {
  // Any kind other than 1 or 2 gives the information icon.
  const QMessageBox::Icon icon = kind == 1   ? QMessageBox::Warning
                                 : kind == 2 ? QMessageBox::Critical
                                             : QMessageBox::Information;
  QMessageBox box(icon, caption, QString(), QMessageBox::StandardButtons(buttons), parent);
  box.setTextFormat(Qt::PlainText);
  // The text is set after the format, so it is never read as markup.
  box.setText(text);
  // Buttons in the order the set names them (OK before Cancel, Yes before No).
  QList<QAbstractButton*> ordered;
  // Qt's standard button values rise from OK through Yes and No to Cancel. Walking the bits from
  // low to high therefore gives OK before Cancel and Yes before No.
  for (int bit = 0; bit < 32; ++bit) {
    const auto which = static_cast<QMessageBox::StandardButton>(1u << bit);
    if ((buttons & which) == 0) continue;
    if (auto* b = box.button(which)) ordered << b;
  }
  // Extra captions are ignored, and buttons without a caption keep Qt's own labels.
  for (int i = 0; i < ordered.size() && i < buttonCaptions.size(); ++i)
    ordered[i]->setText(buttonCaptions[i]);
  // exec returns the value of the pressed standard button.
  return box.exec();
}

}  // namespace korvane::shell
