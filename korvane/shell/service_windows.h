#pragma once
// The settings window (the home page and the two search pages) and the service chooser that sets
// all three in one go. Both read their captions from FINI.ini each time they open.
#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "korvane/rules/service_list.h"
#include "korvane/rules/settings_choices.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvane {
class IniFile;
}

namespace korvane::shell {

class WindowCommands;

// Fills the Go menu's service submenus with slist.ini's entries; a click navigates to the
// entry's page (navigation form).
void FillServiceMenus(WindowCommands& commands, const std::vector<rules::ServiceEntry>& entries, QObject* context,
                      const std::function<void(const std::string&)>& navigate);

// TvkmlFmFm: seven services as radio buttons; OK stores the choice and the service's pages.
class ServiceChooser : public QDialog {
  Q_OBJECT
 public:
  // allowCancel false for the first run: a choice must be made.
  ServiceChooser(IniFile& ini, bool allowCancel, QWidget* parent);
  int CheckedTag() const;
  // After OK: the pages as read back.
  const rules::SearchPages& Pages() const { return pages_; }

  void accept() override;
  void reject() override;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  IniFile& ini_;
  bool allowCancel_;
  rules::SearchPages pages_;
  QLabel* picture_;
  QGroupBox* group_;
  QButtonGroup* buttons_;
  QLabel* help_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

// TSttFm: the three pages, each field taken on OK when longer than four characters.
class SettingsWindow : public QDialog {
  Q_OBJECT
 public:
  SettingsWindow(IniFile& ini, QWidget* parent);

  // The service list's pages in both lists, the first selected, the home page in its field.
  void LoadChoices(const std::vector<std::string>& addresses, const std::string& homePage);
  // Shows the window modally over current; the pages in force after OK, nothing otherwise.
  std::optional<rules::SearchPages> Run(const rules::SearchPages& current);

  // The fields as the window fills them before it is shown (for tests: Run shows it modally).
  void Fill(const rules::SearchPages& current);
  rules::SearchPages Apply(const rules::SearchPages& current);

 private:
  void ApplyTexts();
  void OpenChooser();

  IniFile& ini_;
  QGroupBox* group_;
  QLabel* homeLabel_;
  QLabel* videoLabel_;
  QLabel* audioLabel_;
  QLineEdit* home_;
  QComboBox* video_;
  QComboBox* audio_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QPushButton* chooser_;
};

}  // namespace korvane::shell
