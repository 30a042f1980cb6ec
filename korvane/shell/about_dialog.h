#pragma once
// The About window: the version line and a link to the maker's site.
#include <QDialog>
#include <QLabel>

namespace korvane::shell {

// A label that reads as a link: underlined with the arrow cursor, without the underline and
// with the hand cursor while the mouse is over it.
class LinkLabel : public QLabel {
  Q_OBJECT
 public:
  explicit LinkLabel(const QString& text, QWidget* parent = nullptr);
 signals:
  void clicked();

 protected:
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void Underline(bool on);
};

class AboutDialog : public QDialog {
  Q_OBJECT
 public:
  AboutDialog(const QString& title, const QString& versionLine, const QString& site, QWidget* parent);
  QString VersionLine() const { return version_->text(); }
 signals:
  void SiteClicked();

 private:
  QLabel* version_;
};

// A modal message box: icon by kind (0 information, 1 warning, 2 error), the caption, the
// buttons relabelled in order with the given captions; returns the pressed standard button.
// The text is shown as plain text: it may come from outside.
int ShowMessageDialog(QWidget* parent, const QString& text, const QString& caption, int kind,
                      const QStringList& buttonCaptions, int buttons);

}  // namespace korvane::shell
