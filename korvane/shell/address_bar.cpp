#include "korvane/shell/address_bar.h"

#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStringListModel>
#include <QStyle>
#include <QToolButton>

#include "korvane/shell/core/shell_values.h"
#include "korvane/shell/core/start_address.h"

namespace korvane::shell {
namespace {

constexpr int kSuggestions = 100;

}  // namespace

AddressBar::AddressBar(VisitedAddresses& visited, QMenu* favorites, QWidget* parent)
    : QToolBar(QStringLiteral("address"), parent), visited_(visited) {
  setObjectName(QStringLiteral("ToolBar2"));
  setMovable(false);
  favoriteButton_ = new QToolButton(this);
  favoriteButton_->setObjectName(QStringLiteral("FavoriteBtn"));
  favoriteButton_->setPopupMode(QToolButton::InstantPopup);
  favoriteButton_->setMenu(favorites);
  addWidget(favoriteButton_);
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("AddressLabel"));
  label_->setContentsMargins(8, 0, 8, 0);
  addWidget(label_);
  box_ = new QLineEdit(this);
  box_->setObjectName(QStringLiteral("AddressBox"));
  box_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  suggestions_ = new QStringListModel(this);
  ShowSuggestions();
  auto* completer = new QCompleter(suggestions_, box_);
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  completer->setFilterMode(Qt::MatchContains);
  completer->setMaxVisibleItems(12);
  box_->setCompleter(completer);
  addWidget(box_);
  goButton_ = new QToolButton(this);
  goButton_->setObjectName(QStringLiteral("BtnGo"));
  goButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  goButton_->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  goButton_->setEnabled(false);
  addWidget(goButton_);
  connect(goButton_, &QToolButton::clicked, this, &AddressBar::GoRequested);
  connect(box_, &QLineEdit::returnPressed, this, &AddressBar::GoRequested);
  connect(box_, &QLineEdit::textChanged, this, &AddressBar::UpdateGo);
}

void AddressBar::ApplyTexts(const InterfaceTexts& texts) {
  label_->setText(QString::fromStdString(texts["AddressLabel"]));
  goButton_->setText(QString::fromStdString(texts["BtnGo"]));
  favoriteButton_->setText(QString::fromStdString(texts["FavoriteBtn"]));
}

void AddressBar::ShowUnlessEditing(const QString& displayAddress) {
  if (!box_->hasFocus()) box_->setText(displayAddress);
}

void AddressBar::UpdateGo() {
  goButton_->setEnabled(GoEnabled(static_cast<std::size_t>(box_->text().size())));
}

void AddressBar::RememberVisited(const std::string& displayAddress) {
  visited_.Add(displayAddress);
  ShowSuggestions();
}

void AddressBar::ShowSuggestions() {
  QStringList items;
  for (const auto& a : visited_.Items()) {
    if (items.size() >= kSuggestions) break;
    items << QString::fromStdString(a);
  }
  suggestions_->setStringList(items);
}

}  // namespace korvane::shell
