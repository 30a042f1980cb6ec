#include "korvane/shell/main_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStringListModel>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "common/maker_site.h"
#include "common/open_in_new_window.h"
#include "korvane/analysis/service_hosts.h"
#include "korvane/links/pane_page.h"
#include "korvane/shell/about_dialog.h"
#include "korvane/shell/analysis_host.h"
#include "korvane/shell/core/address_aliases.h"
#include "korvane/shell/core/shell_values.h"
#include "korvane/shell/links_pane.h"
#include "korvane/shell/page_browser.h"
#include "korvane/shell/pane_controller.h"
#include "korvane/shell/shell.h"

namespace korvane::shell {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
// Addresses reach the analysis as the browser's location reads: percent-encoded.
std::string AddressOf(const QUrl& url) { return S(url.toString(QUrl::FullyEncoded)); }
bool StartsWith(const std::string& s, std::string_view p) { return s.compare(0, p.size(), p) == 0; }

constexpr int kPaneRightWidth = 256;
constexpr int kPaneBottomHeight = 92;
constexpr int kSuggestions = 100;
constexpr int kGeometrySaveDelayMs = 400;
constexpr int kErrAborted = -3;  // the engine's code for a navigation that was cancelled

}  // namespace

MainWindow::MainWindow(Shell& shell, const std::string& startAddress, bool navigateAtShow)
    : shell_(shell), navigateAtShow_(navigateAtShow) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Korvane"));
  auto& ini = shell_.Settings();

  // Settings and interface texts.
  const std::string vk = "http://" + std::string(VkontakteDomain);
  homePage_ = ToNavigationAddress(ini.ReadString("mm", "homepage", vk));
  videoSearchPage_ = ToNavigationAddress(ini.ReadString("mm", "vkvd", vk + "/gsearch.php?section=video"));
  audioSearchPage_ = ToNavigationAddress(ini.ReadString("mm", "vkad", vk + "/gsearch.php?section=audio"));
  texts_ = ReadInterfaceTexts([&ini](const std::string& section, const std::string& key,
                                     const std::string& def) { return ini.ReadString(section, key, def); },
                              korvane::EmptyPanePage(MakerSite));
  std::string pane = texts_["empt"];
  if (EngineWarningNeeded(shell_.EngineMajorVersion())) pane = EmptyPaneWithWarning(pane, MakerSite);
  emptyPane_ = Q(pane);

  // The page browser and its first address.
  page_ = new PageBrowser(shell_.Profile(), this);
  page_->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
  view_ = new QWebEngineView(this);
  view_->setPage(page_);
  startAddress_ = StartAddress(startAddress, homePage_);
  facebookStart_ =
      StartsWith(startAddress_, std::string(FacebookWebHost) + "/video/video.php?v=") ||
      StartsWith(startAddress_, "http://" + std::string(FacebookWebHost) + "/video/video.php?v=");
  host_ = std::make_unique<AnalysisHost>(page_, static_cast<LinkListView&>(*this));
  auto& analysis = host_->Analysis();
  analysis.ProgramFolder = shell_.Options().programFolder;
  analysis.StateFolder = shell_.Options().stateFolder;
  analysis.FacebookVideoStart = facebookStart_;
  auto& links = host_->Links();
  links.RemoveIdentical = ini.ReadBool("mm", "mm2b", true);
  if (ini.ReadBool("mm", "mm33b", true)) links.Rule = IdentityRule::BySizeAndKind;
  ConnectBrowserEvents();

  BuildPane();
  BuildToolBars();
  BuildMenus();
  ApplyTexts();
  paneController_ = std::make_unique<PaneController>(*this, shell_, static_cast<LinksPane&>(*pane_), links);
  ApplyPaneLayout();
  statusBar()->showMessage(QString());

  geometryTimer_.setSingleShot(true);
  connect(&geometryTimer_, &QTimer::timeout, this, &MainWindow::SaveGeometryNow);
  resize(1042, 598);
}

MainWindow::~MainWindow() {
  // The analysis and the catcher hold pages of the profile; they go before the view. The
  // probes report to the list: they stop first.
  paneController_.reset();
  host_.reset();
  popupCatcher_.reset();
}

bool MainWindow::Owns(QWebEnginePage* page) const {
  return page && (page == page_ || page == popupCatcher_.get() || page == panePage_);
}

const std::string& MainWindow::CurrentPageAddress() const { return host_->Analysis().CurrentPageAddress; }

// ---- browser events ----
//
// The page browser's events as the engine delivers them, and what each drives. A document
// completes once: only a load that succeeds completes it, and a later signal for the same load
// does not complete it again. Frames have no events of their own in this engine version, so
// frame-dependent steps run on the top-level completion.
//
//   engine                                     browser event         handler
//   acceptNavigationRequest (page, catcher)    BeforeNavigate2       OnBeforeNavigate
//   createWindow                               NewWindow2            OnNewWindow
//   loadingChanged: started                    DownloadBegin         new document (source re-read)
//   urlChanged                                 NavigateComplete2     OnUrlChanged
//                                              CommandStateChange    OnCommandStateChange
//   loadingChanged: succeeded                  CommandStateChange    OnCommandStateChange
//                                              DownloadComplete      PageAnalysis::DownloadComplete
//                                              DocumentComplete      PageAnalysis::DocumentComplete
//   loadingChanged: failed (not cancelled)     DownloadComplete      PageAnalysis::DownloadComplete
//   loadingChanged: stopped, or cancelled      -                     nothing (no document)
//   titleChanged                               TitleChange           OnTitleChanged
//                                                                    (then PageAnalysis::TitleChanged)
//   linkHovered                                StatusTextChange      OnLinkHovered
//   loadProgress                               ProgressChange        ignored
//   profile downloadRequested                  (a file not shown)    OfferDownload
void MainWindow::ConnectBrowserEvents() {
  page_->onNavigate = [this](const QUrl& url, QWebEnginePage::NavigationType, bool isMainFrame) {
    return OnBeforeNavigate(url, isMainFrame);
  };
  page_->onCreateWindow = [this](QWebEnginePage::WebWindowType) { return OnNewWindow(); };
  connect(page_, &QWebEnginePage::loadingChanged, this, &MainWindow::OnLoadingChanged);
  connect(page_, &QWebEnginePage::urlChanged, this, &MainWindow::OnUrlChanged);
  connect(page_, &QWebEnginePage::titleChanged, this, &MainWindow::OnTitleChanged);
  connect(page_, &QWebEnginePage::linkHovered, this, &MainWindow::OnLinkHovered);
}

void MainWindow::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
  switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
      documentCompleted_ = false;
      host_->DocumentStarted();
      return;
    case QWebEngineLoadingInfo::LoadSucceededStatus: {
      OnCommandStateChange();
      host_->Run([](PageAnalysis& a) { a.DownloadComplete(); });
      if (!documentCompleted_) {
        documentCompleted_ = true;
        host_->Run([](PageAnalysis& a) { a.DocumentComplete(true); });
      }
      const std::string address = AddressOf(info.url());
      if (StartsWith(address, "http://") || StartsWith(address, "https://")) {
        shell_.Visited().Add(ToDisplayAddress(address));
        if (suggestions_) {
          QStringList items;
          for (const auto& a : shell_.Visited().Items()) {
            if (items.size() >= kSuggestions) break;
            items << Q(a);
          }
          suggestions_->setStringList(items);
        }
      }
      return;
    }
    case QWebEngineLoadingInfo::LoadStoppedStatus:
      documentCompleted_ = true;
      OnCommandStateChange();
      return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
      documentCompleted_ = true;
      OnCommandStateChange();
      if (info.errorCode() != kErrAborted) host_->Run([](PageAnalysis& a) { a.DownloadComplete(); });
      return;
  }
}

void MainWindow::OnUrlChanged(const QUrl& url) {
  // NavigateComplete2 of the top-level document.
  host_->Analysis().CurrentPageAddress = AddressOf(url);
  if (!address_->hasFocus()) address_->setText(Q(ToDisplayAddress(AddressOf(url))));
  OnCommandStateChange();
}

void MainWindow::OnCommandStateChange() {
  auto& analysis = host_->Analysis();
  const std::string& current = analysis.CurrentPageAddress;
  const bool web = StartsWith(current, "http://") || StartsWith(current, "https://");
  if (!web) return;
  const std::string location = AddressOf(page_->url());
  if (StartsWith(location, "http://")) {
    analysis.CurrentPageAddress = location;
    analysis.CommandStateAddress = location;
  }
  back_->setEnabled(page_->history()->canGoBack());
  forward_->setEnabled(page_->history()->canGoForward());
  host_->Run([](PageAnalysis& a) { a.CommandStateChanged(); });
}

void MainWindow::OnTitleChanged(const QString& title) {
  const QString display = Q(ToDisplayAddress(AddressOf(page_->url())));
  if (address_->text() != display && !address_->hasFocus()) address_->setText(display);
  setWindowTitle(title + QStringLiteral(" - Korvane"));
  host_->Run([](PageAnalysis& a) { a.TitleChanged(); });
}

void MainWindow::OnLinkHovered(const QString& url) {
  statusBar()->showMessage(QStringLiteral(" ") + Q(ToDisplayAddress(S(url))));
}

bool MainWindow::OnBeforeNavigate(const QUrl& url, bool topLevel) {
  const std::string address = AddressOf(url);
  const auto decision = rules_.BeforeNavigate(address, topLevel, CurrentPageAddress());
  switch (decision.kind) {
    case NavigationDecision::Proceed:
      return true;
    case NavigationDecision::OpenInNewWindow:
      OpenInNewWindow(decision.address);
      return false;
    case NavigationDecision::HandToDownloader:
      HandToDownloader(decision.address);
      return false;
  }
  return true;
}

QWebEnginePage* MainWindow::OnNewWindow() {
  if (rules_.NewWindow(CurrentPageAddress()) == NewWindowDecision::LeaveToBrowser) {
    // The browser's own new window: a main window of this process that the engine fills.
    MainWindow* w = shell_.OpenWindowForEngine();
    return w->Page();
  }
  // A hidden catcher takes the new window; its first navigation decides what becomes of it.
  auto catcher = std::make_unique<PageBrowser>(shell_.Profile());
  catcher->onNavigate = [this](const QUrl& url, QWebEnginePage::NavigationType, bool isMainFrame) {
    return OnBeforeNavigate(url, isMainFrame);
  };
  catcher->onCreateWindow = [this](QWebEnginePage::WebWindowType) { return OnNewWindow(); };
  popupCatcher_ = std::move(catcher);
  ++host_->Generation();
  return popupCatcher_.get();
}

void MainWindow::HandToDownloader(const std::string& address) {
  if (handToDownloader) handToDownloader(address);
}

// ---- commands ----

void MainWindow::Navigate(const std::string& navigationAddress) {
  if (navigationAddress.empty()) return;
  page_->load(QUrl::fromUserInput(Q(navigationAddress)));
}

void MainWindow::GoClicked() {
  const std::string text = S(address_->text().trimmed());
  if (text.empty()) return;
  Navigate(ToNavigationAddress(text));
}

void MainWindow::OpenInNewWindow(const std::string& address) {
  korvane::OpenInNewWindow(address, shell_.Options().stateFolder, shell_.Options().programFolder,
                           shell_.Launch());
}

void MainWindow::FindInPage(QWebEnginePage* page) {
  bool ok = false;
  const QString text = QInputDialog::getText(this, QStringLiteral("Korvane"),
                                             texts_["mme1"].empty() ? QString() : Q(texts_["mme1"]),
                                             QLineEdit::Normal, lastFind_, &ok);
  if (!ok) return;
  lastFind_ = text;
  if (page) page->findText(text);
}

void MainWindow::ShowAbout() {
  AboutDialog about(Q(texts_["mmh4"]), Q(AboutVersionLine(ReadRegistryValue(shell_.Store(), "ver"))),
                    Q(std::string(MakerSite) + "/"), this);
  connect(&about, &AboutDialog::SiteClicked, this, [this] { OpenInNewWindow(std::string(MakerSite) + "/"); });
  about.exec();
}

void MainWindow::OfferDownload(QWebEngineDownloadRequest* request) {
  if (!shell_.Options().interactive) {
    request->cancel();
    return;
  }
  const QString suggested = QDir(request->downloadDirectory()).filePath(request->suggestedFileName());
  const QString path = QFileDialog::getSaveFileName(this, QString(), suggested);
  if (path.isEmpty()) {
    request->cancel();
    return;
  }
  const QFileInfo target(path);
  request->setDownloadDirectory(target.absolutePath());
  request->setDownloadFileName(target.fileName());
  const QString name = target.fileName();
  QPointer<QStatusBar> bar = statusBar();
  connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, [request, name, bar] {
    if (!bar) return;
    const qint64 total = request->totalBytes();
    const qint64 got = request->receivedBytes();
    bar->showMessage(total > 0 ? QStringLiteral(" %1: %2%").arg(name).arg(got * 100 / total)
                               : QStringLiteral(" %1: %2").arg(name).arg(got));
  });
  connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this, [request, name, bar] {
    if (!bar || !request->isFinished()) return;
    bar->showMessage(request->state() == QWebEngineDownloadRequest::DownloadCompleted
                         ? QStringLiteral(" %1: 100%").arg(name)
                         : QStringLiteral(" %1: %2").arg(name, request->interruptReasonString()));
  });
  request->accept();
}

// ---- building ----

QAction* MainWindow::Action(const char* name, QMenu* menu, const QKeySequence& key) {
  auto* a = new QAction(this);
  a->setObjectName(QString::fromLatin1(name));
  if (!key.isEmpty()) a->setShortcut(key);
  if (menu) menu->addAction(a);
  actions_[name] = a;
  return a;
}

void MainWindow::BuildPane() {
  auto* pane = new LinksPane(shell_.Profile(), this);
  pane_ = pane;
  panePage_ = pane->Page();
  pane_->setObjectName(QStringLiteral("Panel1"));
  view_->setObjectName(QStringLiteral("Panel2"));
  splitter_ = new QSplitter(this);
  splitter_->addWidget(view_);
  splitter_->addWidget(pane_);
  splitter_->setChildrenCollapsible(false);
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 0);
  setCentralWidget(splitter_);
}

void MainWindow::BuildToolBars() {
  auto* tools = addToolBar(QStringLiteral("tools"));
  tools->setObjectName(QStringLiteral("ToolBar1"));
  tools->setMovable(false);
  tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  back_ = tools->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QString(), page_,
                           [this] { page_->triggerAction(QWebEnginePage::Back); });
  back_->setObjectName(QStringLiteral("BtnBack"));
  forward_ = tools->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QString(), page_,
                              [this] { page_->triggerAction(QWebEnginePage::Forward); });
  forward_->setObjectName(QStringLiteral("BtnForward"));
  back_->setEnabled(false);
  forward_->setEnabled(false);
  auto* refresh = tools->addAction(style()->standardIcon(QStyle::SP_BrowserReload), QString(), page_,
                                   [this] { page_->triggerAction(QWebEnginePage::Reload); });
  refresh->setObjectName(QStringLiteral("BtnRefresh"));
  auto* stop = tools->addAction(style()->standardIcon(QStyle::SP_BrowserStop), QString(), page_,
                                [this] { page_->triggerAction(QWebEnginePage::Stop); });
  stop->setObjectName(QStringLiteral("BtnStop"));
  tools->addSeparator();
  // The downloader's own button belongs to the hand-off; it is present and inert until then.
  auto* dramlet = tools->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QString());
  dramlet->setObjectName(QStringLiteral("BtnDramlet"));
  auto* vantrel = tools->addAction(style()->standardIcon(QStyle::SP_DirIcon), QString(), this, [this] {
    shell_.Launch().Start(shell_.Options().programFolder + "vantrel");
  });
  vantrel->setObjectName(QStringLiteral("BtnVantrel"));
  for (auto* a : {back_, forward_, refresh, stop, dramlet, vantrel}) actions_[S(a->objectName())] = a;
  // Only Back carries its caption beside the icon.
  for (auto* a : {forward_, refresh, stop, dramlet, vantrel})
    if (auto* b = qobject_cast<QToolButton*>(tools->widgetForAction(a)))
      b->setToolButtonStyle(Qt::ToolButtonIconOnly);

  addToolBarBreak();
  auto* bar = addToolBar(QStringLiteral("address"));
  bar->setObjectName(QStringLiteral("ToolBar2"));
  bar->setMovable(false);
  favoriteButton_ = new QToolButton(bar);
  favoriteButton_->setObjectName(QStringLiteral("FavoriteBtn"));
  favoriteButton_->setPopupMode(QToolButton::InstantPopup);
  auto* favorites = new QMenu(favoriteButton_);
  favorites->setObjectName(QStringLiteral("FavMenu"));
  Action("N5", favorites);  // favourites come with their own commands
  Action("N9", favorites);
  favorites->addSeparator();
  favoriteButton_->setMenu(favorites);
  bar->addWidget(favoriteButton_);
  addressLabel_ = new QLabel(bar);
  addressLabel_->setObjectName(QStringLiteral("AddressLabel"));
  addressLabel_->setContentsMargins(8, 0, 8, 0);
  bar->addWidget(addressLabel_);
  address_ = new QLineEdit(bar);
  address_->setObjectName(QStringLiteral("AddressBox"));
  address_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  suggestions_ = new QStringListModel(this);
  QStringList items;
  for (const auto& a : shell_.Visited().Items()) {
    if (items.size() >= kSuggestions) break;
    items << Q(a);
  }
  suggestions_->setStringList(items);
  auto* completer = new QCompleter(suggestions_, address_);
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  completer->setFilterMode(Qt::MatchContains);
  completer->setMaxVisibleItems(12);
  address_->setCompleter(completer);
  bar->addWidget(address_);
  goButton_ = new QToolButton(bar);
  goButton_->setObjectName(QStringLiteral("BtnGo"));
  goButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  goButton_->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  goButton_->setEnabled(false);
  bar->addWidget(goButton_);
  connect(goButton_, &QToolButton::clicked, this, &MainWindow::GoClicked);
  connect(address_, &QLineEdit::returnPressed, this, &MainWindow::GoClicked);
  connect(address_, &QLineEdit::textChanged, this,
          [this](const QString& t) { goButton_->setEnabled(GoEnabled(static_cast<std::size_t>(t.size()))); });
}

void MainWindow::BuildMenus() {
  auto* bar = menuBar();
  auto menu = [this, bar](const char* name, QMenu* parent = nullptr) {
    auto* m = parent ? parent->addMenu(QString()) : bar->addMenu(QString());
    m->setObjectName(QString::fromLatin1(name));
    menus_[name] = m;
    return m;
  };
  auto& links = host_->Links();
  auto& ini = shell_.Settings();

  // File.
  auto* file = menu("mmf");
  connect(Action("N40", file), &QAction::triggered, this, [this] { OpenInNewWindow(homePage_); });
  connect(Action("mmf0", file), &QAction::triggered, this, [this] {
    const QString path = QFileDialog::getOpenFileName(
        this, QString(), QString(),
        QStringLiteral("Файлы Интернета (*.htm *.html *.xml);;"
                       "Графика (*.swf *.jpeg *.jpg *.gif *.png *.bmp);;Все файлы (*)"));
    if (!path.isEmpty()) page_->load(QUrl::fromLocalFile(path));
  });
  file->addSeparator();
  connect(Action("mmf1", file), &QAction::triggered, this, &QWidget::close);

  // Edit: find, sorting and the identity rules of the list.
  auto* edit = menu("mme");
  connect(Action("mme1", edit, QKeySequence(Qt::Key_F3)), &QAction::triggered, this,
          [this] { FindInPage(page_); });
  auto* sort = menu("N32", edit);
  connect(Action("N27", sort, QKeySequence(Qt::ALT | Qt::Key_S)), &QAction::triggered, this,
          [this] { host_->Links().Sort(SortKey::Size); });
  connect(Action("N17", sort, QKeySequence(Qt::ALT | Qt::Key_A)), &QAction::triggered, this,
          [this] { host_->Links().Sort(SortKey::Performer); });
  connect(Action("N18", sort, QKeySequence(Qt::ALT | Qt::Key_D)), &QAction::triggered, this,
          [this] { host_->Links().Sort(SortKey::Duration); });
  auto* removeIdentical = Action("N2", edit, QKeySequence(Qt::Key_F9));
  removeIdentical->setCheckable(true);
  removeIdentical->setChecked(links.RemoveIdentical);
  connect(removeIdentical, &QAction::triggered, this,
          [this](bool on) { host_->Links().ToggleRemoveIdentical(on); });
  auto* identity = menu("N24", edit);
  auto* rules = new QActionGroup(this);
  const std::pair<const char*, IdentityRule> ruleItems[] = {{"N33", IdentityRule::BySizeAndKind},
                                                            {"N16", IdentityRule::ByTitle},
                                                            {"N23", IdentityRule::ByDuration},
                                                            {"N15", IdentityRule::ByTitleOrDuration}};
  for (const auto& [name, rule] : ruleItems) {
    auto* a = Action(name, identity);
    a->setCheckable(true);
    a->setActionGroup(rules);
    a->setChecked(rule == links.Rule &&
                  (rule != IdentityRule::BySizeAndKind || ini.ReadBool("mm", "mm33b", true)));
    connect(a, &QAction::triggered, this, [this, rule = rule] { host_->Links().ChooseIdentityRule(rule); });
  }

  // Go.
  auto* go = menu("N46");
  connect(Action("N47", go), &QAction::triggered, this, [this] { Navigate(homePage_); });
  connect(Action("N48", go), &QAction::triggered, this, [this] { Navigate(videoSearchPage_); });
  connect(Action("N53", go), &QAction::triggered, this, [this] { Navigate(audioSearchPage_); });
  go->addSeparator();
  for (const char* name : {"N26", "N34", "N44", "N55", "N56"}) menu(name, go);  // service lists
  go->addSeparator();
  Action("NStt", go);  // settings window
  auto* goKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_G), this);
  connect(goKey, &QShortcut::activated, this,
          [this, go] { go->popup(mapToGlobal(QPoint(0, menuBar()->height()))); });

  // The links window.
  auto* linksMenu = menu("N1");
  connect(Action("mme2", linksMenu, QKeySequence(Qt::ALT | Qt::Key_F3)), &QAction::triggered, this,
          [this] { FindInPage(panePage_); });
  linksMenu->addSeparator();
  auto* find = menu("N8", linksMenu);
  Action("KRVIE", find, QKeySequence(Qt::ALT | Qt::Key_M));
  Action("Opera2", find, QKeySequence(Qt::ALT | Qt::Key_O));
  Action("Mozilla1", find);
  Action("Chrome2", find);
  auto* clear = menu("N14", linksMenu);
  for (const char* name : {"KRVIE1", "Opera3", "Mozilla2", "Chrome3"}) Action(name, clear);
  connect(Action("N57", linksMenu, QKeySequence(Qt::CTRL | Qt::Key_Delete)), &QAction::triggered, this,
          [this] { host_->Links().Clear(); });
  linksMenu->addSeparator();
  auto* right = Action("right1", linksMenu);
  right->setCheckable(true);
  right->setChecked(ini.ReadBool("mm", "wlps", false));
  connect(right, &QAction::triggered, this, [this](bool on) {
    shell_.Settings().WriteBool("mm", "wlps", on);
    ApplyPaneLayout();
  });
  auto* dml = Action("Dml", linksMenu);
  dml->setCheckable(true);
  dml->setChecked(ini.ReadBool("mm", "mmdmlb", true));
  linksMenu->addSeparator();
  auto* capture = menu("N64", linksMenu);
  Action("Korvane41", capture);
  Action("Opera41", capture);
  Action("N65", linksMenu);
  linksMenu->addSeparator();
  connect(Action("N41", linksMenu, QKeySequence(Qt::ALT | Qt::Key_F5)), &QAction::triggered, this,
          [this] { host_->Run([](PageAnalysis& a) { a.Refresh(); }); });

  // Help.
  auto* help = menu("mmh");
  connect(Action("mmh1", help, QKeySequence(Qt::Key_F1)), &QAction::triggered, this,
          [this] { OpenInNewWindow(std::string(MakerSite) + "/help.htm"); });
  connect(Action("mmh3", help), &QAction::triggered, this,
          [this] { OpenInNewWindow(std::string(MakerSite) + "/faq.htm"); });
  help->addSeparator();
  connect(Action("mmh4", help), &QAction::triggered, this, &MainWindow::ShowAbout);

  // The links pane's context menu: its items exist now and act with the pane's commands.
  auto* context = new QMenu(this);
  context->setObjectName(QStringLiteral("PaneMenu"));
  menus_["PaneMenu"] = context;
  for (const char* name : {"N20", "N3", "N38"}) Action(name, context);
  auto* cacheSearch = menu("N39", context);
  for (const char* name : {"IExplorer", "Opera1", "Mozilla3", "Chrome1"}) Action(name, cacheSearch);
  auto* vantrel = Action("PaneVantrel", context);
  vantrel->setText(QStringLiteral("Vantrel ..."));
  connect(vantrel, &QAction::triggered, this,
          [this] { shell_.Launch().Start(shell_.Options().programFolder + "vantrel"); });
  Action("N50", context);
  Action("N22", context);
  auto* paneCapture = menu("N11", context);
  Action("Korvane4", paneCapture);
  Action("Opera4", paneCapture);
  Action("N21", context);
  // The pane opens this menu itself, with the items' states of that moment (PaneController).
}

void MainWindow::ApplyTexts() {
  for (const auto& [target, text] : texts_.byTarget) {
    const QString t = Q(text);
    const bool hint = [&] {
      for (const auto& row : MainWindowTextRows())
        if (target == row.target) return row.use == TextUse::Hint;
      return false;
    }();
    if (auto it = actions_.find(target); it != actions_.end()) {
      if (hint)
        it->second->setToolTip(t);
      else
        it->second->setText(t);
    }
    if (auto it = menus_.find(target); it != menus_.end()) it->second->setTitle(t);
  }
  addressLabel_->setText(Q(texts_["AddressLabel"]));
  goButton_->setText(Q(texts_["BtnGo"]));
  favoriteButton_->setText(Q(texts_["FavoriteBtn"]));
}

void MainWindow::ApplyPaneLayout() {
  const bool right = actions_["right1"]->isChecked();
  setUpdatesEnabled(false);
  splitter_->setOrientation(right ? Qt::Horizontal : Qt::Vertical);
  const int total = right ? splitter_->width() : splitter_->height();
  const int paneSize = right ? kPaneRightWidth : kPaneBottomHeight;
  splitter_->setSizes({std::max(total - paneSize, 1), paneSize});
  setUpdatesEnabled(true);
}

// ---- pane (the list's view) ----

void MainWindow::ShowEmptyPane() { paneController_->ShowEmptyPane(); }
void MainWindow::SavePaneScroll() { paneController_->SavePaneScroll(); }
void MainWindow::RestorePaneScroll() { paneController_->RestorePaneScroll(); }
void MainWindow::RenderPane() { paneController_->RenderPane(); }
void MainWindow::StartProbing(const std::vector<std::string>& unprobedLinks) {
  paneController_->StartProbing(unprobedLinks);
}

void MainWindow::WriteRemoveIdentical(bool on) { shell_.Settings().WriteBool("mm", "mm2b", on); }

void MainWindow::MenuStateChanged() {
  const MainMenuState state = host_->Links().MenuStateForList();
  for (const char* name : {"N27", "N17", "N18"}) actions_[name]->setEnabled(state.sortEnabled);
  for (const char* name :
       {"KRVIE", "Opera2", "Mozilla1", "Chrome2", "IExplorer", "Opera1", "Mozilla3", "Chrome1"})
    actions_[name]->setEnabled(state.findInCacheEnabled);
  actions_["N57"]->setEnabled(state.clearEnabled);
}

// ---- start, geometry, close ----

void MainWindow::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (shown_) return;
  shown_ = true;
  // The first-run service chooser belongs to the settings window and comes with it.
  auto& ini = shell_.Settings();
  const WindowSize size =
      RestoredWindowSize(static_cast<int>(ini.ReadInteger("Form", "Width", DefaultWindowWidth)),
                         static_cast<int>(ini.ReadInteger("Form", "Height", DefaultWindowHeight)));
  resize(size.width, size.height);
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(size.width / 2, size.height / 2));
  }
  ApplyPaneLayout();
  ShowEmptyPane();
  if (navigateAtShow_) {
    host_->Analysis().CurrentPageAddress = startAddress_;
    Navigate(startAddress_);
    address_->setText(Q(ToDisplayAddress(startAddress_)));
  }
  goButton_->setEnabled(GoEnabled(static_cast<std::size_t>(address_->text().size())));
}

void MainWindow::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  SaveGeometryLater();
}

void MainWindow::moveEvent(QMoveEvent* e) {
  QMainWindow::moveEvent(e);
  SaveGeometryLater();
}

// The platform has no end-of-move-or-resize notice: the size is written once the window has
// held still for a moment.
void MainWindow::SaveGeometryLater() {
  if (shown_) geometryTimer_.start(kGeometrySaveDelayMs);
}

void MainWindow::SaveGeometryNow() {
  auto& ini = shell_.Settings();
  const QRect outer = frameGeometry();
  ini.WriteInteger("Form", "Width", outer.width());
  ini.WriteInteger("Form", "Height", outer.height());
  ini.WriteInteger("Form", "Panel", pane_->height());
}

void MainWindow::closeEvent(QCloseEvent* e) {
  if (geometryTimer_.isActive()) {
    geometryTimer_.stop();
    SaveGeometryNow();
  }
  hide();
  shell_.Settings().WriteInteger("Form", "translate", 0);
  e->accept();
}

}  // namespace korvane::shell
