/*
 * Builds and runs one browser window: the constructor creates the page browser and its view, the
 * analysis host, the page events, the stream host, a request watch on the page, the links pane,
 * the command table with its menus, the address bar, favourites, settings, pane controller,
 * capture window and status-bar labels, in an order where each piece finds the ones it needs
 * already made. Menu and tool-bar items reach RunCommand, which hands each command to the page,
 * the link list or a dialog. The LinkListView overrides are how the analysis drives the window,
 * and most forward to the pane controller. Work that needs the window's real size or a first-run
 * answer waits for the first showEvent.
 */
#include "korvane/shell/main_window.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QStatusBar>
#include <QWebEngineFindTextResult>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "cachesearch/cache_folder.h"
#include "common/maker_site.h"
#include "common/open_in_new_window.h"
#include "korvane/links/pane_page.h"
#include "korvane/shell/about_dialog.h"
#include "korvane/shell/address_bar.h"
#include "korvane/shell/analysis_host.h"
#include "korvane/shell/cache_commands.h"
#include "korvane/shell/capture_window.h"
#include "korvane/rules/address_aliases.h"
#include "korvane/rules/browser_settings.h"
#include "korvane/rules/favourites.h"
#include "korvane/rules/page_routing.h"
#include "korvane/rules/service_list.h"
#include "korvane/rules/settings_choices.h"
#include "korvane/rules/shell_values.h"
#include "korvane/rules/start_address.h"
#include "korvane/shell/favourites_menu.h"
#include "korvane/shell/downloads.h"
#include "korvane/shell/help_page.h"
#include "korvane/shell/links_pane.h"
#include "korvane/shell/page_browser.h"
#include "korvane/shell/page_events.h"
#include "korvane/shell/pane_controller.h"
#include "korvane/shell/reporting_launcher.h"
#include "korvane/shell/service_windows.h"
#include "korvane/shell/shell.h"
#include "korvane/shell/stream_host.h"
#include "korvane/shell/traffic_watch_host.h"
#include "korvane/shell/update_timer.h"
#include "korvane/shell/window_geometry.h"
#include "korvane/transfer/handoff.h"
#include "qtglue/text_conversion.h"

namespace korvane::shell {
namespace {

using qtglue::Q;
using qtglue::S;

// The pane's size in pixels along the splitter's axis; ApplyPaneLayout gives the page whatever is
// left.
constexpr int kPaneRightWidth = 256;
constexpr int kPaneBottomHeight = 92;

// Pairs each identity menu item with its rule; RunCommand's default branch and SetInitialChecks
// both walk it.
constexpr std::pair<Command, IdentityRule> kIdentityCommands[] = {
    {Command::IdentityBySizeAndKind, IdentityRule::BySizeAndKind},
    {Command::IdentityByTitle, IdentityRule::ByTitle},
    {Command::IdentityByDuration, IdentityRule::ByDuration},
    {Command::IdentityByTitleOrDuration, IdentityRule::ByTitleOrDuration}};

}  // namespace

MainWindow::MainWindow(Shell& shell, const std::string& startAddress, bool navigateAtShow)
    : shell_(shell), navigateAtShow_(navigateAtShow) {
  // Closing deletes the window, so the destructor below runs once closeEvent accepts.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Korvane"));
  auto& ini = shell_.Settings();
  // The lambda reads texts_ when a start fails, not now, so it sees the texts loaded just below.
  launcher_ = std::make_unique<ReportingLauncher>(shell_.Launch(), [this](const std::string& path) {
    statusBar()->showMessage(QStringLiteral(" %1: %2").arg(Q(texts_["NotStarted"]), Q(path)));
  });

  // Settings and interface texts.
  pages_ = rules::ReadSearchPages(ini);
  // The default pane page goes to ReadInterfaceTexts; the pane page used is the "empt" entry, with
  // a warning added when the engine's major version calls for one.
  texts_ = rules::ReadInterfaceTexts(rules::ReaderOf(ini), korvane::EmptyPanePage(MakerSite));
  std::string pane = texts_["empt"];
  if (rules::EngineWarningNeeded(shell_.EngineMajorVersion())) pane = rules::EmptyPaneWithWarning(pane, MakerSite);
  emptyPane_ = Q(pane);

  // The page browser and its first address.
  page_ = new PageBrowser(shell_.Profile(), this);
  // Failed loads show the engine's own error page in the view.
  page_->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
  view_ = new QWebEngineView(this);
  view_->setPage(page_);
  startAddress_ = rules::StartAddress(startAddress, pages_.home);
  // The host drives this window through its private LinkListView base; the cast is allowed here
  // because it is made inside the class.
  host_ = std::make_unique<AnalysisHost>(page_, static_cast<LinkListView&>(*this));
  auto& analysis = host_->Analysis();
  analysis.ProgramFolder = shell_.Options().programFolder;
  analysis.StateFolder = shell_.Options().stateFolder;
  analysis.FacebookVideoStart = rules::IsFacebookVideoStart(startAddress_);
  auto& links = host_->Links();
  links.RemoveIdentical = rules::RemoveIdentical(ini);
  // The rule is set only when the setting asks for it; otherwise the list keeps its own default.
  if (rules::IdentityBySizeAndKind(ini)) links.Rule = IdentityRule::BySizeAndKind;
  events_ = std::make_unique<PageEvents>(*this, *page_);
  events_->Connect();
  streams_ = std::make_unique<StreamHost>(*this, shell_);
  // The page's own requests are this window's alone: the profile is shared.
  auto* requests = new PageRequestWatch(
      shell_.Traffic().Hosts(),
      [this](const SniffedReport& r) {
        // The watch is a child of page_, which Qt deletes only after the destructor body has reset
        // host_ and streams_; these checks drop reports that arrive in between.
        if (host_) OfferSniffed(r);
      },
      page_);
  requests->referrerFor = [this](const QUrl& url) { return shell_.Downloads().ReferrerFor(url); };
  requests->onStream = [this](const std::string& address) {
    if (streams_) streams_->Offer(address);
  };

  // Pane, tool bars and menus.
  BuildPane();
  commands_ = std::make_unique<WindowCommands>(*this, WindowCommandRows());
  commands_->Handle(Handler::Window, this,
                    [this](Command command, bool checked) { RunCommand(command, checked); });
  SetInitialChecks();
  addToolBarBreak();
  addressBar_ = new AddressBar(shell_.Visited(), commands_->Menu(kFavoritesMenu), this);
  addToolBar(addressBar_);
  connect(addressBar_, &AddressBar::GoRequested, this, &MainWindow::GoClicked);
  favourites_ =
      new FavouritesMenu(commands_->Menu(kFavoritesMenu), rules::FavouritesFolder(shell_.Options().dataFolder),
                         [this](const std::string& address) { Navigate(address); });
  settings_ = std::make_unique<SettingsWindow>(ini, this);
  commands_->ApplyTexts(texts_);
  addressBar_->ApplyTexts(texts_);
  // The cast holds because BuildPane made pane_ a LinksPane.
  paneController_ = std::make_unique<PaneController>(*this, shell_, static_cast<LinksPane&>(*pane_), links,
                                                     static_cast<LinkListView&>(*this));
  InstallCacheCommands(*this, ini);
  // This first layout uses the splitter's size before showing; showEvent lays out again once the
  // saved geometry is restored.
  ApplyPaneLayout();
  statusBar()->showMessage(QString());
  // Korvane's own cache is the one this window's engine writes.
  capture_ = std::make_unique<CaptureWindow>(
      *this, *commands_, texts_,
      CaptureSetup{&ini, shell_.SignatureTable(), NewWindowCaptureId(),
                   [this] { return CaptureLinksOf(host_->Links().AllShownLinks); },
                   [this](int browser) {
                     // Browser 0 is this window's own engine cache; any other number is looked up
                     // by cachesearch.
                     return browser == 0 ? shell_.Options().engineCacheFolder
                                         : cachesearch::CacheFolder(browser);
                   }});
  progress_ = new QLabel(this);
  progress_->setObjectName(QStringLiteral("LoadProgress"));
  progress_->setVisible(false);
  statusBar()->addPermanentWidget(progress_);
  ShowRunningDownloads();
  // The list-dependent items start as the empty list has them, not only from its first update.
  MenuStateChanged();

  // 1042 by 598 is the size before RestoreAtFirstShow applies any saved geometry.
  geometry_ = new WindowGeometry(*this, *pane_, ini);
  resize(1042, 598);
  // Updates() may be null; only when it is not are updates armed.
  if (auto* updates = shell_.Updates()) updates->Arm();
}

// The unique_ptr members not reset here, and then the Qt children such as page_, view_ and the
// pane, go after this body ends.
MainWindow::~MainWindow() {
  // The analysis and the catcher hold pages of the profile; they go before the view. The
  // probes report to the list: they stop first.
  capture_.reset();
  paneController_.reset();
  streams_.reset();  // its workers end before the list they add to
  host_.reset();
  events_.reset();
}

bool MainWindow::Owns(QWebEnginePage* page) const {
  // A page is ours when it is the main page, the events' catcher page or the pane's page; null is
  // never ours.
  return page && (page == page_ || page == events_->Catcher() || page == panePage_);
}

const std::string& MainWindow::CurrentPageAddress() const { return host_->Analysis().CurrentPageAddress; }

QLineEdit* MainWindow::AddressBox() const { return addressBar_->Box(); }

// ---- commands ----

void MainWindow::Navigate(const std::string& navigationAddress) {
  if (navigationAddress.empty()) return;
  // fromUserInput turns a bare host such as "example.com" into an http address.
  page_->load(QUrl::fromUserInput(Q(navigationAddress)));
}

void MainWindow::GoClicked() {
  // Surrounding spaces are dropped; blank input does nothing, and otherwise the bar is told the
  // edit was sent before navigation starts.
  const std::string text = S(AddressBox()->text().trimmed());
  if (text.empty()) return;
  addressBar_->EditSent();
  Navigate(rules::ToNavigationAddress(text));
}

void MainWindow::RunCommand(Command command, bool checked) {
  auto& links = host_->Links();
  // Each handled command returns from its case; anything not matched by a case or by the identity
  // table is ignored here.
  switch (command) {
    case Command::GoBack:
      return page_->triggerAction(QWebEnginePage::Back);
    case Command::GoForward:
      return page_->triggerAction(QWebEnginePage::Forward);
    case Command::ReloadPage:
      return page_->triggerAction(QWebEnginePage::Reload);
    case Command::StopLoading:
      return page_->triggerAction(QWebEnginePage::Stop);
    case Command::StartVantrel:
      return StartVantrel();
    case Command::OpenHomeInNewWindow:
      return OpenInNewWindow(pages_.home);
    case Command::OpenLocalFile:
      return OpenLocalFile();
    case Command::CloseWindow:
      close();
      return;
    case Command::FindInPage:
      // "mme1" and "mme2" are the interface-text keys of the dialog captions for the page and the
      // pane.
      return FindInPage(page_, "mme1");
    case Command::SortBySize:
      return links.Sort(SortKey::Size);
    case Command::SortByPerformer:
      return links.Sort(SortKey::Performer);
    case Command::SortByDuration:
      return links.Sort(SortKey::Duration);
    case Command::ToggleRemoveIdentical:
      return links.ToggleRemoveIdentical(checked);
    case Command::GoHome:
      return Navigate(pages_.home);
    case Command::GoVideoSearch:
      return Navigate(pages_.video);
    case Command::GoAudioSearch:
      return Navigate(pages_.audio);
    case Command::FindInPane:
      return FindInPage(panePage_, "mme2");
    case Command::ClearList:
      return links.Clear();
    case Command::TogglePaneOnRight:
      return TogglePaneOnRight(checked);
    case Command::RefreshLinks:
      return host_->Run([](PageAnalysis& a) { a.Refresh(); });
    case Command::OpenHelp:
      return OpenInNewWindow(HelpPageAddress(shell_.Options().programFolder));
    case Command::OpenFaq:
      return OpenInNewWindow(HelpPageAddress(shell_.Options().programFolder, "faq"));
    case Command::ShowAbout:
      return ShowAbout();
    case Command::AddFavourite:
      return favourites_->Add(this, page_->title(), Q(rules::ToDisplayAddress(CurrentPageAddress())), texts_);
    case Command::OrganiseFavourites:
      return favourites_->Organise();
    case Command::OpenSettings:
      return ShowSettings();
    default:
      for (const auto& [identity, rule] : kIdentityCommands)
        if (command == identity) return ChooseIdentityRule(rule);
      return;
  }
}

void MainWindow::OpenLocalFile() {
  // Cancelling the dialog gives an empty path, and then nothing loads.
  const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), Q(texts_["OpenFileFilter"]));
  if (!path.isEmpty()) page_->load(QUrl::fromLocalFile(path));
}

void MainWindow::FindInPage(QWebEnginePage* page, const char* captionKey) {
  // The dialog starts with the last search; cancelling keeps it, while accepting empty text clears
  // the marks through FindText.
  bool ok = false;
  const QString text = QInputDialog::getText(this, QStringLiteral("Korvane"), Q(texts_[captionKey]),
                                             QLineEdit::Normal, lastFind_, &ok);
  if (!ok) return;
  lastFind_ = text;
  FindText(page, text);
}

void MainWindow::FindText(QWebEnginePage* page, const QString& text) {
  if (!page) return;
  if (text.isEmpty()) {
    page->findText(QString());  // clears the marks of the last search
    return;
  }
  // The find result can arrive after the window is deleted; the QPointer turns null then and the
  // callback does nothing.
  QPointer<MainWindow> self = this;
  page->findText(text, {}, [self](const QWebEngineFindTextResult& result) {
    if (self && result.numberOfMatches() == 0)
      self->statusBar()->showMessage(QStringLiteral(" ") + Q(self->texts_["NotFound"]));
  });
}

// Choosing an identity rule switches identical-row removal on, and its item shows that.
void MainWindow::ChooseIdentityRule(IdentityRule rule) {
  auto& links = host_->Links();
  links.ChooseIdentityRule(rule);
  // The item's check is read back from the list after the choice rather than set to true directly.
  commands_->Action(Command::ToggleRemoveIdentical)->setChecked(links.RemoveIdentical);
}

void MainWindow::TogglePaneOnRight(bool on) {
  // The setting is written first; ApplyPaneLayout then reads the action's check, which the toggle
  // has already changed.
  rules::SetPaneOnRight(shell_.Settings(), on);
  ApplyPaneLayout();
}

void MainWindow::StartVantrel() {
  // The program folder and the file name are joined by plain concatenation, as with slist.ini
  // below.
  ProgramLauncher().Start(shell_.Options().programFolder + std::string(VantrelExecutableName));
}

Launcher& MainWindow::ProgramLauncher() { return *launcher_; }

void MainWindow::OpenInNewWindow(const std::string& address) {
  korvane::OpenInNewWindow(address, shell_.Options().stateFolder, shell_.Options().programFolder,
                           shell_.Launch());
}

void MainWindow::ShowAbout() {
  const std::string help = HelpPageAddress(shell_.Options().programFolder);
  // The version line comes from the store's "ver" value; a click on the site opens the help page
  // in a new window, its address captured by value.
  AboutDialog about(Q(texts_["mmh4"]), Q(rules::AboutVersionLine(ReadRegistryValue(shell_.Store(), "ver"))),
                    Q(texts_["mmh1"]), this);
  connect(&about, &AboutDialog::SiteClicked, this, [this, help] { OpenInNewWindow(help); });
  about.exec();
}

void MainWindow::SetSearchPages(const std::string& home, const std::string& video, const std::string& audio) {
  pages_ = {home, video, audio};
}

void MainWindow::ShowSettings() {
  // Run gives no pages on cancel, and then the current pages stay.
  if (auto pages = settings_->Run(pages_)) pages_ = *pages;
}

void MainWindow::ChooseServiceAtFirstRun() {
  // Only on a first run: the option must ask for it and the store's "vkml" must read "0"; writing
  // "1" afterwards stops the chooser from coming back.
  if (!shell_.Options().askServiceAtFirstRun || ReadRegistryValue(shell_.Store(), "vkml") != "0") return;
  ServiceChooser chooser(shell_.Settings(), false, this);
  chooser.exec();
  pages_ = chooser.Pages();
  // When this window navigates at show, the chosen home replaces the start address, even one given
  // explicitly.
  if (navigateAtShow_) startAddress_ = pages_.home;
  WriteRegistryValue(shell_.Store(), "vkml", "1");
}

void MainWindow::LoadServiceList() {
  const auto entries =
      rules::LoadServiceList(shell_.Options().programFolder + "slist.ini").value_or(std::vector<rules::ServiceEntry>{});
  FillServiceMenus(*commands_, entries, this, [this](const std::string& address) { Navigate(address); });
  settings_->LoadChoices(rules::ServicePageChoices(entries), pages_.home);
}

// ---- building ----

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
  splitter_->setHandleWidth(16);
  // With these factors the page takes all extra space on resize, and the pane keeps its size.
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 0);
  setCentralWidget(splitter_);
}

void MainWindow::SetInitialChecks() {
  const auto& links = host_->Links();
  auto& ini = shell_.Settings();
  commands_->Action(Command::ToggleRemoveIdentical)->setChecked(links.RemoveIdentical);
  for (const auto& [command, rule] : kIdentityCommands)
    commands_->Action(command)->setChecked(
        rule == links.Rule && (rule != IdentityRule::BySizeAndKind || rules::IdentityBySizeAndKind(ini)));
  commands_->Action(Command::TogglePaneOnRight)->setChecked(rules::PaneOnRight(ini));
  commands_->Action(Command::UseDramlet)->setChecked(rules::UseDramlet(ini));
}

void MainWindow::ApplyPaneLayout() {
  const bool right = commands_->Action(Command::TogglePaneOnRight)->isChecked();
  setUpdatesEnabled(false);
  // Right means side by side (horizontal), otherwise the pane sits below.
  splitter_->setOrientation(right ? Qt::Horizontal : Qt::Vertical);
  const int total = right ? splitter_->width() : splitter_->height();
  const int paneSize = right ? kPaneRightWidth : kPaneBottomHeight;
  // For example, a splitter 1000 wide with the pane on the right gets {744, 256}, and one 500 high
  // with the pane below gets {408, 92}; a total smaller than the pane still leaves the page 1.
  splitter_->setSizes({std::max(total - paneSize, 1), paneSize});
  setUpdatesEnabled(true);
}

// ---- pane (the list's view) ----

void MainWindow::ShowEmptyPane() { paneController_->ShowEmptyPane(); }
// The list's view calls go to the pane controller, which owns the pane's rendering and scroll.
void MainWindow::SavePaneScroll() { paneController_->SavePaneScroll(); }
void MainWindow::RestorePaneScroll() { paneController_->RestorePaneScroll(); }
void MainWindow::RenderPane() { paneController_->RenderPane(); }
void MainWindow::RenderPaneKeepingScroll() { paneController_->RenderPaneKeepingScroll(); }
void MainWindow::StartProbing(const std::vector<std::string>& unprobedLinks) {
  paneController_->StartProbing(unprobedLinks);
}
void MainWindow::ReevaluateCapture() {
  // capture_ is null while the constructor has not made it yet and after the destructor reset it.
  if (capture_) capture_->ReevaluateMonitor();
}

void MainWindow::WriteRemoveIdentical(bool on) { rules::SetRemoveIdentical(shell_.Settings(), on); }

void MainWindow::MenuStateChanged() {
  const MainMenuState state = host_->Links().MenuStateForList();
  commands_->Enable(EnabledRule::ListSortable, state.sortEnabled);
  commands_->Enable(EnabledRule::ListCacheSearchable, state.findInCacheEnabled);
  commands_->Enable(EnabledRule::ListClearable, state.clearEnabled);
}

// ---- start and close ----

void MainWindow::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // The rest runs only on the first show: the chooser may change pages_ and the start address
  // before navigation, and the geometry is restored before the layout so the pane sizes use the
  // real window size.
  if (shown_) return;
  shown_ = true;
  ChooseServiceAtFirstRun();
  geometry_->RestoreAtFirstShow();
  ApplyPaneLayout();
  ShowEmptyPane();
  LoadServiceList();
  if (navigateAtShow_) {
    // The analysis gets the start address before the load begins, so its events already see the
    // right current page.
    host_->Analysis().CurrentPageAddress = startAddress_;
    Navigate(startAddress_);
    AddressBox()->setText(ShownAddress(QUrl::fromUserInput(Q(startAddress_))));
  }
  addressBar_->UpdateGo();
}

void MainWindow::closeEvent(QCloseEvent* e) {
  // Pending geometry is saved and the window hidden before the capture window is told, then the
  // close is accepted and the window deletes itself.
  geometry_->SaveIfPending();
  hide();
  capture_->WindowClosing();
  e->accept();
}

void MainWindow::OfferSniffed(const SniffedReport& report) {
  // The route depends on the address, its kind and whether the stream host already knows the
  // address as a segment.
  switch (rules::RouteSniffed(report.address, report.kind, streams_->IsSegment(report.address))) {
    case rules::SniffedRoute::Streams:
      return streams_->Offer(report.address);
    case rules::SniffedRoute::Nowhere:
      return;
    case rules::SniffedRoute::List:
      return host_->OfferSniffed(report);
  }
}

// The process's running downloads, in every main window's status bar.
void MainWindow::ShowRunningDownloads() {
  runningDownloads_ = new QLabel(this);
  runningDownloads_->setObjectName(QStringLiteral("RunningDownloads"));
  statusBar()->addPermanentWidget(runningDownloads_);
  // One label per window; it is hidden while no download runs, and the lambda reads the texts each
  // time so the count goes into the current "RunningDownloads" text.
  auto show = [label = runningDownloads_, &texts = texts_](int running) {
    label->setText(Q(texts["RunningDownloads"]).arg(running));
    label->setVisible(running > 0);
  };
  show(shell_.Downloads().Rows().RunningCount());
  // The label is the connection's context, so the connection ends when the label is deleted; the
  // call above shows the count before any change arrives.
  connect(&shell_.Downloads(), &DownloadCenter::RunningCountChanged, runningDownloads_, show);
}

}  // namespace korvane::shell
