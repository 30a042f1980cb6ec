/*
 * Builds the address tool bar and decides what the address box shows and offers. ReadableAddress
 * turns a URL into display text, keeping a Unicode host only when each label stays within one
 * script or one allowed mix, and only when that text, typed back, gives the same encoded address.
 * The constructor wires the box: each user edit goes to OnEdited, which fills the completer's
 * popup and may complete the box inline, while every text change re-checks Go. The box's modified
 * flag marks an unsent edit: completion and popup choices set it, EditSent clears it, and
 * ShowUnlessEditing respects it.
 */
#include "korvane/shell/address_bar.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStringListModel>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <set>

#include "korvane/rules/shell_values.h"
#include "korvane/rules/start_address.h"

namespace korvane::shell {
namespace {

// Scripts that may share one host label (as browsers allow for Japanese, Chinese and Korean
// names written with Latin letters); any other mix is a look-alike risk.
bool AllowedScriptMix(const std::set<QChar::Script>& scripts) {
  // An empty set (a label of digits and hyphens only) or a single script passes. Otherwise the set
  // must fit inside one group: {Latin, Han, Hiragana} fits the first and passes, while {Latin,
  // Cyrillic} fits none and fails.
  if (scripts.size() <= 1) return true;
  static const std::set<QChar::Script> japanese = {QChar::Script_Latin, QChar::Script_Han,
                                                   QChar::Script_Hiragana, QChar::Script_Katakana};
  static const std::set<QChar::Script> chinese = {QChar::Script_Latin, QChar::Script_Han,
                                                  QChar::Script_Bopomofo};
  static const std::set<QChar::Script> korean = {QChar::Script_Latin, QChar::Script_Han,
                                                 QChar::Script_Hangul};
  // std::includes needs both ranges sorted the same way, which std::set with its default ordering
  // gives; one group that holds every script of the label is enough.
  for (const auto* allowed : {&japanese, &chinese, &korean})
    if (std::includes(allowed->begin(), allowed->end(), scripts.begin(), scripts.end())) return true;
  return false;
}

// Each dot-separated label is judged on its own, so labels in different single scripts still pass;
// Common and Inherited characters, such as digits, hyphens and combining marks, count as no
// script.
bool HostReadsInOneScript(const QString& unicodeHost) {
  for (const QString& label : unicodeHost.split(QLatin1Char('.'))) {
    std::set<QChar::Script> scripts;
    for (const QChar c : label) {
      const QChar::Script script = c.script();
      if (script != QChar::Script_Common && script != QChar::Script_Inherited) scripts.insert(script);
    }
    if (!AllowedScriptMix(scripts)) return false;
  }
  return true;
}

// The text is returned unchanged when the host has no non-ASCII form or passes the script check.
// Otherwise the first occurrence of the Unicode host at or after "://" is swapped for its
// ASCII-compatible form. Without "://" the search starts at 0, and a host not found leaves the
// text as shown.
QString WithAsciiHost(const QString& shown, const QUrl& url) {
  const QString unicodeHost = url.host(QUrl::FullyDecoded);
  const QString asciiHost = url.host(QUrl::EncodeUnicode);
  if (unicodeHost == asciiHost || HostReadsInOneScript(unicodeHost)) return shown;
  QString text = shown;
  const qsizetype at = text.indexOf(unicodeHost, std::max<qsizetype>(text.indexOf(QStringLiteral("://")), 0));
  if (at >= 0) text.replace(at, unicodeHost.size(), asciiHost);
  return text;
}

bool DeletingKey(int key) { return key == Qt::Key_Backspace || key == Qt::Key_Delete; }

}  // namespace

QString ReadableAddress(const QUrl& url) {
  const QString encoded = url.toString(QUrl::FullyEncoded);
  // An invalid URL gets no display form: its encoded text is shown as is.
  if (!url.isValid()) return encoded;
  // A trailing blank or a decoded delimiter would change the address typed back: the first
  // form that survives the trip is shown.
  for (const QString& shown : {url.toDisplayString(), url.toDisplayString(QUrl::EncodeSpaces)}) {
    const QString candidate = WithAsciiHost(shown, url);
    // The round trip uses QUrl::fromUserInput, the parsing that typed text gets, and compares
    // fully encoded forms; the plain display form is tried before the one with spaces encoded.
    if (QUrl::fromUserInput(candidate).toString(QUrl::FullyEncoded) == encoded) return candidate;
  }
  // No candidate came back unchanged, so the encoded address is the form shown.
  return encoded;
}

AddressBar::AddressBar(rules::VisitedAddresses& visited, QMenu* favorites, QWidget* parent)
    : QToolBar(QStringLiteral("address"), parent), visited_(visited) {
  setObjectName(QStringLiteral("ToolBar2"));
  setMovable(false);
  favoriteButton_ = new QToolButton(this);
  favoriteButton_->setObjectName(QStringLiteral("FavoriteBtn"));
  // InstantPopup opens the favourites menu on any click of the button.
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
  // The box chooses the suggestions itself (among every kept address, not only the first
  // ones); the completer shows them.
  suggestions_ = new QStringListModel(this);
  auto* completer = new QCompleter(suggestions_, box_);
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  // Unfiltered mode shows the model exactly as OnEdited filled it; the completer does not narrow
  // it again by prefix.
  completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
  completer->setMaxVisibleItems(12);
  box_->setCompleter(completer);
  // A chosen suggestion is the user's edit until Go, like typed text.
  connect(completer, qOverload<const QString&>(&QCompleter::activated), box_,
          [this] { box_->setModified(true); });
  // Highlighting a popup row counts as an edit too, so a page address arriving meanwhile does not
  // replace the box's text.
  connect(completer, qOverload<const QString&>(&QCompleter::highlighted), box_,
          [this] { box_->setModified(true); });
  // The filter sees key presses before the box handles them, so OnEdited knows whether its edit
  // came from a deleting key.
  box_->installEventFilter(this);
  addWidget(box_);
  goButton_ = new QToolButton(this);
  goButton_->setObjectName(QStringLiteral("BtnGo"));
  goButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  goButton_->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  goButton_->setEnabled(false);
  addWidget(goButton_);
  connect(goButton_, &QToolButton::clicked, this, &AddressBar::GoRequested);
  connect(box_, &QLineEdit::returnPressed, this, &AddressBar::GoRequested);
  // textChanged also fires for setText, so Go follows page addresses and completions; textEdited
  // fires only for the user's edits, so the setText in OnEdited does not call OnEdited again.
  connect(box_, &QLineEdit::textChanged, this, &AddressBar::UpdateGo);
  connect(box_, &QLineEdit::textEdited, this, &AddressBar::OnEdited);
}

void AddressBar::ApplyTexts(const rules::InterfaceTexts& texts) {
  // The lookup keys are the widgets' object names.
  label_->setText(QString::fromStdString(texts["AddressLabel"]));
  goButton_->setText(QString::fromStdString(texts["BtnGo"]));
  favoriteButton_->setText(QString::fromStdString(texts["FavoriteBtn"]));
}

void AddressBar::ShowUnlessEditing(const QString& displayAddress) {
  if (box_->isModified()) return;
  box_->setText(displayAddress);  // leaves the box unmodified
}

void AddressBar::EditSent() {
  // After Go, the next page address may replace the box, and an open popup is closed.
  box_->setModified(false);
  if (QCompleter* completer = box_->completer(); completer && completer->popup()) completer->popup()->hide();
}

void AddressBar::UpdateGo() {
  goButton_->setEnabled(rules::GoEnabled(static_cast<std::size_t>(box_->text().size())));
}

void AddressBar::RememberVisited(const std::string& displayAddress) { visited_.Add(displayAddress); }

QStringList AddressBar::Suggestions() const { return suggestions_->stringList(); }

bool AddressBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == box_ && event->type() == QEvent::KeyPress)
    lastKeyDeletes_ = DeletingKey(static_cast<QKeyEvent*>(event)->key());
  return QToolBar::eventFilter(watched, event);
}

// Every kept address that holds the typed text is offered, newest first; the newest that
// begins with it (after its scheme, or "www.") completes the box, its tail selected so that
// typing on replaces it.
void AddressBar::OnEdited(const QString& text) {
  // The flag is read once and cleared, so it covers only the edit right after the key press; an
  // edit with no deleting key before it is treated as typing.
  const bool deleting = lastKeyDeletes_;
  lastKeyDeletes_ = false;
  QStringList matches;
  QString completion;
  qsizetype completionAt = 0;
  if (!text.isEmpty()) {
    // Items are walked in the order VisitedAddresses gives; the first completion found and the
    // first kSuggestions matches are kept.
    for (const auto& item : visited_.Items()) {
      const QString address = QString::fromStdString(item);
      if (completion.isEmpty())
        for (const QString& prefix : {QString(), QStringLiteral("http://"), QStringLiteral("https://"),
                                      QStringLiteral("http://www."), QStringLiteral("https://www.")})
          if (address.startsWith(prefix, Qt::CaseInsensitive) &&
              address.mid(prefix.size()).startsWith(text, Qt::CaseInsensitive) &&
              address.size() > prefix.size() + text.size()) {
            completion = address;
            completionAt = prefix.size();
            break;
          }
      if (matches.size() < kSuggestions && address.contains(text, Qt::CaseInsensitive)) matches << address;
      // The loop stops early only when the list is full and a completion has been found; otherwise
      // it keeps scanning for whichever is missing.
      if (matches.size() >= kSuggestions && !completion.isEmpty()) break;
    }
  }
  suggestions_->setStringList(matches);
  // Suggestions are refreshed even on deletion; only the inline completion is skipped, or
  // Backspace would bring the deleted tail straight back.
  if (deleting || completion.isEmpty()) return;
  const QString completed = completion.left(completionAt) + text + completion.mid(completionAt + text.size());
  box_->setText(completed);
  // setText clears the modified flag, so it is set again: the completed text is still the user's
  // unsent edit.
  box_->setModified(true);
  // A negative length selects backwards from the end. In the example, start 20 and length 3 + 8 −
  // 20 = −9 select "mple.com/" with the cursor after "exa", so the next key typed replaces the
  // tail.
  box_->setSelection(static_cast<int>(completed.size()),
                     static_cast<int>(text.size() + completionAt) - static_cast<int>(completed.size()));
}

}  // namespace korvane::shell
