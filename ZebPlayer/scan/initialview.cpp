/*
 * Runs the first-start and channel search wizard: a set of pages, of which ShowPage picks one and
 * handleResults shows it from the event loop. A search clears both tile lists, emits
 * StartSearchSignal and is then fed from outside through the progress, count and channel functions
 * until SearchEndReport or Cancel chooses the next page. returnPage holds where Cancel leads and
 * searchOrigin where a failed search goes back to. Saving picks a folder for the list name, queues
 * the save command and records the name only when that worked. Sizes and fonts follow scaleFactor
 * and are set for the current page only, so each page switch applies them again.
 */
#include "initialview.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QPixmap>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdlib>

#include "chnanellistdatabase.h"
#include "designscale.h"
#include "dvbtext.h"
#include "savechannellistview.h"
#include "searchlistitem.h"
#include "zebplayermanager.h"

// The page artwork is compiled into this static library; its registration has to be asked for.
static void initWizardResources() { Q_INIT_RESOURCE(zebplayer); }

// The name on_SearchStartButton_clicked saves under when the user has given none.
const char *const InitialView::kReservedListName = ChnanelListDataBase::kUnnamedListName;

namespace {

// Square right corners for a bar that has not reached its end; SetSearchProgress rounds them at
// 100.
const QString kChunkSquare =
    QStringLiteral("QProgressBar#SearchProgress::chunk{border-top-right-radius: 0px;border-bottom-right-radius: 0px;}");
// No arrow: an empty url() would make Qt open a file without a name at every polish.
const QString kNoImage = QStringLiteral("image: none;");
const QString kWhiteText = QStringLiteral("color: rgb(255, 255, 255);");
// A help row is found by joining these object names with a suffix, as in "helpLabel1" and "_3".
// RetranslateTexts uses the text button, both labels and the account link unchecked, so the form
// must hold these four for each suffix.
const char *const kHelpRowNames[] = {"HelpButton", "helpTextButton", "helpLabel1", "solvane_TV_Link", "helpLabel2",
                                     "customer_account_link"};
const char *const kHelpRowSuffixes[] = {"", "_2", "_3", "_4", "_5", "_6", "_7"};

// The folder a known list name keeps, when it lies directly below `base` (made again when it was
// removed); else empty. The names file may hold a folder of another home or anywhere else: a save
// must not make or write it.
QString folderBelow(const QString &base, const QString &stored) {
    // The base is resolved through links and must exist, else the result is empty. With the base
    // /data/lists, "/data/lists/a/" is cleaned to "/data/lists/a", its parent matches and it is
    // kept, while "/data/lists/a/b" and "/data/lists/../x" have other parents and are refused. The
    // folder itself need not exist, as only its parent is resolved.
    const QString below = QDir(QDir::fromNativeSeparators(base)).canonicalPath();
    const QFileInfo folder(QDir::cleanPath(QDir::fromNativeSeparators(stored)));
    const QString name = folder.fileName();
    if (below.isEmpty() || stored.isEmpty() || !folder.isAbsolute() || folder.isSymLink() || name.isEmpty() ||
        name == QLatin1String("..") || folder.dir().canonicalPath() != below) {
        if (!stored.isEmpty()) qWarning("InitialView: %s is no channel list folder: a new one is made", qUtf8Printable(stored));
        return QString();
    }
    // Returned as it was stored, with its own separators and any one at its end.
    return stored;
}

// A list widget's scroll bars live in containers that the list shows and hides itself.
bool isScrollBarPart(const QWidget *widget) {
    // Walks up to the nearest scroll area. A scroll bar meets its container first and counts as a
    // part; a tile reaches the list first and does not.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->objectName() == QLatin1String("qt_scrollarea_hcontainer") ||
            w->objectName() == QLatin1String("qt_scrollarea_vcontainer"))
            return true;
        if (qobject_cast<const QAbstractScrollArea *>(w)) return false;
    }
    return false;
}

QString arrowStyle(const char *file) {
    // The application path is joined directly to "Resources", so it has to end with a separator.
    return QStringLiteral("image: url(%1Resources/skin/image/Initial/%2);")
        .arg(ZebPlayerManager::GetInstance()->GetAppPath(), QLatin1String(file));
}

// A name slot holds up to 128 bytes with no terminator when full; its text ends at its last
// non-zero byte, so the zero of a 0x10 0x00 n selector stays part of it.
int nameLength(const char *slot) {
    // "ABC" followed by 125 zeros gives 3, a slot of zeros gives 0, and a full slot gives its
    // whole size.
    int length = SEARCH_NAME_SIZE;
    while (length > 0 && slot[length - 1] == 0) --length;
    return length;
}

}  // namespace

// The order matters: the resources are registered before the pages load their pictures,
// LoadPageImages sets the skin path InitWidgets needs, and InitWidgets makes the save panel
// ConnectSignals connects. The last paint area starts empty, so the first paint of a widget with a
// size sets the list heights.
InitialView::InitialView(QWidget *parent) : QWidget(parent), lastPaintRect(QPoint(0, 0), QPoint(-1, -1)) {
    initWizardResources();
    setupUi(this);
    LoadPageImages();
    InitWidgets();
    RetranslateTexts();
    ConnectSignals();
}

InitialView::~InitialView() = default;

void InitialView::LoadPageImages() {
    skinPath = ZebPlayerManager::GetInstance()->GetSkinPath();
    saveListView = nullptr;
    saveListShown = false;
    const QString welcome = QStringLiteral(":/Resources/Welcome Get ready.svg");
    const QString search = QStringLiteral(":/Resources/Channel Search.svg");
    for (SvgRenderWidget *page : {StartPage, welcomePage, welcomeStartPage}) page->LoadSvg(welcome);
    for (SvgRenderWidget *page : {SearchingPage, SearchSucceedPage, SearchFailedPage, SearchRepeatPage}) page->LoadSvg(search);
    for (SvgRenderWidget *page :
         {StartPage, welcomePage, welcomeStartPage, SearchingPage, SearchSucceedPage, SearchFailedPage, SearchRepeatPage})
        page->SetGlossEnabled(true);
    welcomeStartPage->SetDirectRender(true);
}

void InitialView::InitWidgets() {
    HideHelpRows();
    // The stick's identity and versions are its own texts.
    for (QLabel *value : {solvaneIdVa, softVersionVa, FirVersionVa}) value->setTextFormat(Qt::PlainText);
    leftButton->setStyleSheet(kNoImage);
    rightButton->setStyleSheet(kNoImage);
    // Stays off until SetWelcomeStartEnabled turns it on.
    welcomeStartButton->setEnabled(false);
    loadingMovie.setFileName(ConvertSeparator(skinPath + QStringLiteral("image\\Initial\\Loading.gif")));
    // The panel is a child of the succeed page, so showing all of that page's children would show
    // it too; ShowPageContents hides it again for that reason.
    saveListView = new SaveChannelListView(SearchSucceedPage);
    saveListView->hide();
    saveListShown = false;
    ShowPage(kLoadingPage);
}

void InitialView::ConnectSignals() {
    connect(saveListView, &SaveChannelListView::SaveChannelListSignal, this, &InitialView::SaveChannelListSlot);
    connect(SearchingListWidget, &DListWidget::SizeChange, this, &InitialView::ListWidgetResize);
    connect(SearchSucceedListWidget, &DListWidget::SizeChange, this, &InitialView::ListWidgetResize);
    connect(SearchProgress, &DProgressBar::RadiusChange, this, &InitialView::ProgressBarRadius);
    connect(&loadingMovie, &QMovie::frameChanged, this, &InitialView::SetStartWaitingPixmap);
}

// ---- page switch ----

void InitialView::ShowPage(int page) {
    // Set at once, while the visible page follows later: GetCurrentPage and SearchEndReport work
    // with the page asked for, not the one still on screen.
    currentPage = page;
    for (QWidget *top :
         {static_cast<QWidget *>(StartPage), static_cast<QWidget *>(welcomePage), static_cast<QWidget *>(welcomeStartPage),
          static_cast<QWidget *>(SearchingPage), static_cast<QWidget *>(SearchSucceedPage),
          static_cast<QWidget *>(SearchFailedPage), static_cast<QWidget *>(SearchRepeatPage)}) {
        // The children of every page are hidden, and ShowPageContents shows those of the chosen
        // page again.
        for (QWidget *child : top->findChildren<QWidget *>()) child->hide();
    }
    // The page appears once the caller is back in the event loop: every switch of one pass shows
    // the last page asked for.
    QTimer::singleShot(0, this, &InitialView::handleResults);
}

int InitialView::GetCurrentPage() const { return currentPage; }

void InitialView::ShowPageContents(QWidget *page) {
    // Undoes the hiding done by ShowPage. Scroll bar containers are left to the list, which would
    // otherwise show bars it does not need.
    for (QWidget *child : page->findChildren<QWidget *>()) {
        if (!isScrollBarPart(child)) child->show();
    }
    // Must come after the loop, which has just shown the help rows and the save panel along with
    // everything else.
    HideHelpRows();
    HideSaveListView();
    InitialStackedWidget->setCurrentWidget(page);
}

// Runs once for each ShowPage call but reads currentPage only now: two calls in one pass give two
// runs, both for the second page.
void InitialView::handleResults() {
    // Both backgrounds are made opaque first, since the get-started page makes them see-through
    // and the page after it would inherit that.
    RectWidget->setStyleSheet(QStringLiteral("QWidget#RectWidget{background-color: rgba(255, 255, 255,255);}"));
    BackgroundWidget->setStyleSheet(QStringLiteral("QWidget#BackgroundWidget{background-color: rgba(0, 0, 0, 255);}"));
    // Only the loading page starts the movie again, so it does not run behind the other pages.
    loadingMovie.stop();
    // The welcome page holds three inner pages. ShowPageContents has shown the children of all
    // three, so those of the two not chosen are hidden again.
    const auto showWelcome = [this](QWidget *inner) {
        ShowPageContents(welcomePage);
        welcomeStackedWidget->setCurrentWidget(inner);
        for (QWidget *other : {searchPage, firstUpdatePage, UpdatePage}) {
            if (other == inner) continue;
            for (QWidget *child : other->findChildren<QWidget *>()) child->hide();
        }
    };
    switch (currentPage) {
    case kLoadingPage:
        ShowPageContents(StartPage);
        loadingMovie.start();
        break;
    case kWelcomePage: showWelcome(searchPage); break;
    case kGetStartPage:
        ShowPageContents(welcomeStartPage);
        RectWidget->setStyleSheet(QStringLiteral("QWidget#RectWidget{background-color: rgba(255, 255, 255, 0);}"));
        BackgroundWidget->setStyleSheet(QStringLiteral("QWidget#BackgroundWidget{background-color: rgba(0,0,0,2);}"));
        welcomeStartStackedWidget->setCurrentWidget(getStartPage);
        break;
    case kFirstUpdatePage: showWelcome(firstUpdatePage); break;
    case kUpdatePage: showWelcome(UpdatePage); break;
    case kSearchingPage: ShowPageContents(SearchingPage); break;
    case kSearchSucceedPage: ShowPageContents(SearchSucceedPage); break;
    case kSearchFailedPage: ShowPageContents(SearchFailedPage); break;
    case kSearchRepeatPage: ShowPageContents(SearchRepeatPage); break;
    // This value and the next are ways out, not pages: no widget is switched, the origin is
    // forgotten and the signal hands over to the receiver.
    case kBackToNoSignalView:
        searchOrigin = 0;
        emit CancelBackToNoSignalView();
        break;
    case kBackToMenuAutoSearch:
        searchOrigin = 0;
        emit CancelBackToMenuAutoSearch();
        break;
    default: break;
    }
    // The scale comes last because ApplyScale styles only the widgets of currentPage.
    HideSaveListView();
    ApplyScale(scaleFactor);
}

// ---- help rows ----

QList<QWidget *> InitialView::HelpRow(const QString &suffix) const {
    QList<QWidget *> row;
    for (const char *name : kHelpRowNames) {
        // A name the form does not have is skipped, so a row may be shorter than the list of
        // names.
        if (auto *widget = findChild<QWidget *>(QLatin1String(name) + suffix)) row.append(widget);
    }
    return row;
}

void InitialView::HideHelpRows() {
    for (const char *suffix : kHelpRowSuffixes) {
        for (QWidget *widget : HelpRow(QLatin1String(suffix))) widget->hide();
    }
}

void InitialView::ShowHelpText(const QString &suffix) {
    if (auto *label = findChild<QWidget *>(QStringLiteral("helpLabel1") + suffix)) label->show();
    if (auto *link = findChild<QWidget *>(QStringLiteral("solvane_TV_Link") + suffix)) link->show();
    HideSaveListView();
}

// The on_..._clicked slots are connected by name in setupUi. Renaming a button or its slot alone
// cuts the connection, and the compiler does not notice.
void InitialView::on_helpTextButton_clicked() { ShowHelpText(QString()); }
void InitialView::on_helpTextButton_2_clicked() { ShowHelpText(QStringLiteral("_2")); }
void InitialView::on_helpTextButton_3_clicked() { ShowHelpText(QStringLiteral("_3")); }
void InitialView::on_helpTextButton_4_clicked() { ShowHelpText(QStringLiteral("_4")); }
void InitialView::on_helpTextButton_5_clicked() { ShowHelpText(QStringLiteral("_5")); }
void InitialView::on_helpTextButton_6_clicked() { ShowHelpText(QStringLiteral("_6")); }
void InitialView::on_helpTextButton_7_clicked() { ShowHelpText(QStringLiteral("_7")); }

// ---- searches ----

void InitialView::StartSearch(int fromPage) {
    // The lists and the bar are reset before the signal goes out, so a report that follows at once
    // is not wiped. fromPage is the page Cancel returns to.
    ShowPage(kSearchingPage);
    returnPage = fromPage;
    ClearSearchingList();
    ClearSucceedList();
    searchRunning = true;
    emit StartSearchSignal();
}

void InitialView::on_ChannelsearchButton_clicked() {
    // A search from the welcome page has no outside origin, so cancelling on the failed page leads
    // to the repeat page.
    searchOrigin = 0;
    StartSearch(kWelcomePage);
}
// The three repeat buttons leave searchOrigin alone: a search that began in the menu still finds
// its way back there after a repeat.
void InitialView::on_Search_ChannelSearchButton_clicked() { StartSearch(kSearchSucceedPage); }
void InitialView::on_SearchFailed_CnSearchButton_clicked() { StartSearch(kSearchFailedPage); }
void InitialView::on_SearchRepeatSearchButton_clicked() { StartSearch(kSearchRepeatPage); }
void InitialView::StartLayerChannelSearch() {
    // The same value serves as origin and as return page. Cancel passes it to ShowPage, and
    // handleResults then emits CancelBackToNoSignalView.
    searchOrigin = kBackToNoSignalView;
    StartSearch(kBackToNoSignalView);
}

void InitialView::StartMenuAutoSearch() {
    searchOrigin = kBackToMenuAutoSearch;
    StartSearch(kBackToMenuAutoSearch);
}

void InitialView::on_CancelSearchButton_clicked() {
    int page = returnPage;
    // StartSearch has emptied the succeed list. Someone who had 12 channels, searched again and
    // cancelled before the first find would see an empty success page, so the failed page is
    // shown; with 5 already found the success page is right.
    if (foundCount == 0 && page == kSearchSucceedPage) page = kSearchFailedPage;
    searchRunning = false;
    ShowPage(page);
    ClearSearchingList();
    emit CancelSearchSignal();
}

void InitialView::SearchEndReport(int foundTotal) {
    searchRunning = false;
    // After a cancel currentPage is already the return page, so a report that comes late does not
    // pull the user away from it.
    if (!isHidden() && currentPage == kSearchingPage) ShowPage(foundTotal != 0 ? kSearchSucceedPage : kSearchFailedPage);
}

void InitialView::on_SearchFailed_CancelButton_clicked() {
    // A search from the menu or the status layer goes back where it came from: the repeat page
    // offers no way back to the channels.
    ShowPage(searchOrigin != 0 ? searchOrigin : kSearchRepeatPage);
}

void InitialView::on_SupportpageButton_clicked() {
    QDesktopServices::openUrl(QUrl(ZebPlayerManager::GetInstance()->GetWebSiteUrl(), QUrl::TolerantMode));
}

void InitialView::on_welcomeStartButton_clicked() { emit WelcomeGetStartSignal(); }
// Both update pages lead to the same signal, and neither slot changes the page.
void InitialView::on_firstUpdateButton_clicked() { emit UpdateSinal(); }
void InitialView::on_UpdateButton_clicked() { emit UpdateSinal(); }

void InitialView::SetWelcomeStartEnabled(bool enabled) { welcomeStartButton->setEnabled(enabled); }

// ---- progress, counts and tiles ----

void InitialView::SetSearchProgress(int percent) {
    // While the scan reports 3 percent or less the bar moves one step per report, from its start
    // value 2 to 3 and on, so it does not seem to stand still. From 4 to 96 it takes the reported
    // value; 97 to 99 leave it where it is.
    if (percent <= 3) {
        SearchProgress->setStyleSheet(kChunkSquare);
        SearchProgress->setValue(SearchProgress->value() + 1);
    } else if (percent <= 96) {
        SearchProgress->setValue(percent);
    } else if (percent == 100) {
        SearchProgress->setStyleSheet(QStringLiteral("QProgressBar#SearchProgress::chunk{border-top-right-radius: "
                                                     "%1px;border-bottom-right-radius: %1px;}")
                                          .arg(progressRadius));
        SearchProgress->setValue(100);
        // Uses the count of that moment, so SetSearchCount has to bring the final number before
        // 100 is reported.
        Search_SaveListButton->setEnabled(foundCount != 0);
    }
}

void InitialView::SetSearchCount(int n) {
    // Also decides whether Cancel may go to the success page and whether the list can be saved.
    foundCount = n;
    ShowFoundCount();
    // A tile takes 2/15 of the list's width, so seven and a half fit. From the eighth on something
    // lies to the right, and the arrow appears.
    if (n >= 8) rightButton->setStyleSheet(arrowStyle("arrow-right.png"));
}

// Counted texts take the plural form of the language (Czech and Slovak have three).
void InitialView::ShowFoundCount() {
    SearchSucceedTitle->setText(tr("%n channels have been found!", nullptr, foundCount));
    SearchCountLabel->setText(tr("%n channels have been found:", nullptr, foundCount));
}

// Pictures come only from the skin's logo folder, and only from plain files there: a name from
// the air must never reach the file system.
QString InitialView::LogoPath(const char *name, int length) const {
    const QString file = ZebPlayerManager::GetInstance()->GetChannelLogo(name, length);
    // An empty result tells the caller to show the name as text. That is also the answer for the
    // default logo, a name with a separator or a leading dot, and below for a file that is no
    // loadable picture.
    if (file.contains(QLatin1String("DefaultLogo")) || file.isEmpty() || file.contains(QLatin1Char('/')) ||
        file.contains(QLatin1Char('\\')) || file.startsWith(QLatin1Char('.')))
        return QString();
    const QString path = ConvertSeparator(skinPath + QStringLiteral("ChannelLogo\\") + file);
    if (!QFileInfo(path).isFile() || QPixmap(path).isNull()) return QString();
    return path;
}

// Cuts off the fraction: 81 at a scale of 1.25 is 101.
int InitialView::Scaled(int base) const { return static_cast<int>(base * scaleFactor); }

void InitialView::SizeTile(QListWidget *list, QListWidgetItem *item) const {
    // The tile is looked up through the list, so it must have been set with setItemWidget before.
    // An item with no tile is left alone.
    auto *tile = qobject_cast<SearchListItem *>(list->itemWidget(item));
    if (!tile) return;
    const QSize viewport = list->viewport()->size();
    // A viewport 900 pixels wide gives tiles of 120.
    const int width = 2 * viewport.width() / 15;
    tile->setMaximumWidth(width);
    tile->resize(width, viewport.height());
    tile->logoLabel->setMinimumHeight(Scaled(40));
    tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The list lays its items out by the size hint and not by the widget, so the hint has to
    // follow the tile.
    item->setSizeHint(tile->size());
}

void InitialView::ResizeTiles(QListWidget *list, const QList<QListWidgetItem *> &items) const {
    for (QListWidgetItem *item : items) SizeTile(list, item);
}

// All tiles of a report go in with one insertion, newest first, as inserting each at row 0 would.
void InitialView::AddTiles(QListWidget *list, QList<QListWidgetItem *> &items, const QStringList &names,
                           const QStringList &logos) {
    // names and logos run in parallel and must have the same length.
    const int count = names.size();
    // Painting is held until all tiles are in and must be switched on again at the end, or the
    // list would stay frozen.
    list->setUpdatesEnabled(false);
    QWidget *viewport = list->viewport();
    list->insertItems(0, QStringList(QVector<QString>(count).toList()));
    for (int i = 0; i < count; ++i) {
        // For the names A, B and C the new rows are 2, 1 and 0, so the list reads C, B, A and then
        // the older tiles.
        QListWidgetItem *item = list->item(count - 1 - i);
        items.append(item);
        // Made in the viewport, where setItemWidget puts it: no second reparenting and repolish.
        auto *tile = new SearchListItem(viewport);
        tile->setStyleSheet(kWhiteText);
        // With no logo the tile shows the channel's name instead.
        if (logos.at(i).isEmpty()) {
            tile->logoLabel->setText(names.at(i));
        } else {
            // A backslash is an escape in a style sheet, so the path is written with forward
            // slashes.
            tile->logoLabel->setStyleSheet(
                QStringLiteral("QLabel{image: url(%1);}").arg(QString(logos.at(i)).replace(QLatin1Char('\\'), QLatin1Char('/'))));
        }
        // The list takes the tile over here; SizeTile finds it only after this call.
        list->setItemWidget(item, tile);
        SizeTile(list, item);
    }
    list->setUpdatesEnabled(true);
}

void InitialView::AddSearchChannelNodes(const SearchProgressInfo_t *info) {
    if (!info) return;
    // The record has 100 name slots; a larger count reads no further.
    const int count = std::min<int>(info->m_wTvCount, SEARCH_MAX_NAMES);
    if (count <= 0) return;
    QStringList names;
    QStringList logos;
    for (int i = 0; i < count; ++i) {
        const char *slot = info->m_pbTvNames[i];
        // The length is passed along with the slot because a full slot has no terminating zero.
        const int length = nameLength(slot);
        names.append(DvbStringToQString(slot, length));
        logos.append(LogoPath(slot, length));
    }
    // A widget can sit in one list only, so each channel gets two tiles. The succeed list fills
    // during the search and is complete when its page appears.
    AddTiles(SearchingListWidget, searchingItems, names, logos);
    AddTiles(SearchSucceedListWidget, succeedItems, names, logos);
}

void InitialView::SearchingAddChannelNodeDelay(char *StrName) {
    if (!StrName) return;
    // Stops at the first zero byte and reads no more than a slot's size, so a name without a
    // terminator is not overrun.
    const int length = static_cast<int>(qstrnlen(StrName, SEARCH_NAME_SIZE));
    auto *label = new QLabel(SearchingListWidget);
    const int width = 2 * SearchingListWidget->viewport()->width() / 15;
    label->setMaximumWidth(width);
    label->setMinimumWidth(width);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(kWhiteText);
    auto *item = new QListWidgetItem;
    SearchingListWidget->insertItem(0, item);
    item->setSizeHint(label->size());
    const QString logo = LogoPath(StrName, length);
    if (logo.isEmpty())
        label->setText(DvbStringToQString(StrName, length));
    else
        label->setStyleSheet(QStringLiteral("QLabel{image: url(%1);}").arg(QString(logo).replace(QLatin1Char('\\'), QLatin1Char('/'))));
    SearchingListWidget->setItemWidget(item, label);
    // The function owns the name, which must come from malloc. It is freed only here, after the
    // logo and the text were made from it.
    std::free(StrName);
}

void InitialView::ClearList(QListWidget *list, QList<QListWidgetItem *> &items) {
    // The list deletes its items in clear, so the pointers kept beside it have to go as well, or
    // the next resize would use deleted items.
    items.clear();
    list->clear();
}

void InitialView::ClearSearchingList() {
    ClearList(SearchingListWidget, searchingItems);
    SearchProgress->setStyleSheet(kChunkSquare);
    // The start value from which SetSearchProgress takes its first single steps.
    SearchProgress->setValue(2);
}

void InitialView::ClearSucceedList() {
    ClearList(SearchSucceedListWidget, succeedItems);
    // Sets the count and both titles back together with the tiles.
    SetSearchCount(0);
}

void InitialView::ListWidgetResize() {
    // Only the list of the current page is resized.
    if (currentPage == kSearchSucceedPage) ResizeTiles(SearchSucceedListWidget, succeedItems);
    if (currentPage == kSearchingPage) ResizeTiles(SearchingListWidget, searchingItems);
}

void InitialView::ProgressBarRadius(int nValue) {
    // Kept because the sheet for 100 percent is built from it later.
    progressRadius = nValue;
    ApplyProgressBarRadius();
}

void InitialView::ApplyProgressBarRadius() {
    // The one arg fills each %1, so the groove and the left end of the chunk share the radius.
    SearchProgress->setStyleSheet(QStringLiteral("QProgressBar#SearchProgress{border-radius: %1px;}"
                                                 "QProgressBar#SearchProgress::chunk{border-top-left-radius: %1px;"
                                                 "border-bottom-left-radius: %1px;}")
                                      .arg(progressRadius));
}

void InitialView::on_leftButton_clicked() {
    QListWidget *list = SearchSucceedListWidget;
    // The item at the viewport's left edge decides the step. With row 3 there the list moves to
    // row 2; with row 1 it moves to row 0 and the left arrow goes, as nothing is left on that
    // side.
    const QListWidgetItem *item = list->itemAt(list->viewport()->pos());
    const int row = item ? list->row(item) : -1;
    if (row > 0) {
        list->scrollToItem(list->item(row - 1), QAbstractItemView::EnsureVisible);
        if (row == 1) leftButton->setStyleSheet(kNoImage);
    } else if (row == 0) {
        list->scrollToItem(list->item(0), QAbstractItemView::EnsureVisible);
        leftButton->setStyleSheet(kNoImage);
    }
    rightButton->setStyleSheet(arrowStyle("arrow-right.png"));
}

void InitialView::on_rightButton_clicked() {
    QListWidget *list = SearchSucceedListWidget;
    // The mirror of the left button, measured at the right edge. Of 10 tiles with row 6 there, row
    // 7 comes into view; at row 9 the target stays 9 and the arrow goes. In an empty list row and
    // count - 1 are both -1, so nothing scrolls.
    const QListWidgetItem *item = list->itemAt(list->viewport()->width(), list->viewport()->y());
    const int row = item ? list->row(item) : -1;
    const int count = list->count();
    int target = -1;
    if (row < count - 1) {
        target = row + 1;
    } else if (row == count - 1) {
        target = row;
    }
    if (target >= 0) list->scrollToItem(list->item(target), QAbstractItemView::EnsureVisible);
    if (target == count - 1) rightButton->setStyleSheet(kNoImage);
    leftButton->setStyleSheet(arrowStyle("arrow-left.png"));
}

// ---- saving the scanned list ----

void InitialView::SaveChannelListSlot(QString listName) {
    // Kept before anything can fail, so the get-started button later saves under the same name.
    savedListName = listName;
    ZebPlayerManager *manager = ZebPlayerManager::GetInstance();
    ChnanelListDataBase *lists = ChnanelListDataBase::GetInstance();
    // A known name keeps its folder, so saving under it again goes to the same place. A new name,
    // a refused folder or no database leads to a new folder named after the time.
    QString folder = lists ? folderBelow(manager->GetChannelListPath(), lists->GetChannelListPath(listName)) : QString();
    if (folder.isEmpty()) {
        // One folder per name: two names saved within one millisecond must not share one.
        const QString base = manager->GetChannelListPath();
        // When the name is taken the comma expression sleeps a millisecond and yields true, so the
        // next round builds a name with a later time.
        do {
            const QDateTime now = QDateTime::currentDateTime();
            folder = base + now.toString(QStringLiteral("yyyy_MM_dd")) + QLatin1Char('_') +
                     now.toString(QStringLiteral("hh_mm_ss_zzz"));
        } while (QFileInfo::exists(folder) && (QThread::msleep(1), true));
        // The separator is added only after the check for an existing folder; folderBelow strips
        // it again when it compares a stored path.
        folder = ConvertSeparator(folder) + QDir::separator();
    }
    // A known name whose folder was removed gets it back, or the scan task would save nowhere.
    if (!QDir().mkpath(folder)) {
        qWarning("InitialView: cannot make the channel list folder %s", qUtf8Printable(folder));
        KeepUnsaved();
        return;
    }
    // Held in a variable because constData points into it during the call. The size sent does not
    // count the terminating zero.
    const QByteArray bytes = folder.toUtf8();
    // Only a result of 1 means the command was queued.
    if (SEARCH_SendCmd(SEARCH_CMD_SAVE_CHANNEL_LIST, bytes.constData(), static_cast<u32>(bytes.size())) != 1) {
        qWarning("InitialView: the save of the channel list into %s was not queued", qUtf8Printable(folder));
        KeepUnsaved();
        return;
    }
    // From here on the save is on its way. The current list and the name are recorded only now, so
    // neither points to a folder nothing was written for.
    manager->SetCurrentChannelList(folder);
    if (lists) lists->InsertChannelList(listName, folder);
    manager->SaveChannelListName();
    emit SaveChannelListSignale();
}

// Nothing was saved: the window is not told of a save, which would write the scan over the list
// still in use, and the name stays to be saved again.
void InitialView::KeepUnsaved() { saveListView->SetCurrentPage(0); }

void InitialView::on_SearchStartButton_clicked() {
    searchOrigin = 0;
    // Starting to watch saves the scan as well, under the last name given or the reserved one.
    SaveChannelListSlot(savedListName.isEmpty() ? QString::fromLatin1(kReservedListName) : savedListName);
    emit GetStartSignal();
}

void InitialView::PlaceSaveListView() {
    const int h = Search_SaveListButton->height();
    // The panel's size follows the button: a height of 30 gives 300 x 70. Equal minimum and
    // maximum sizes keep a layout from changing it.
    const QSize size(10 * h, 7 * h / 3);
    saveListView->setMinimumSize(size);
    saveListView->setMaximumSize(size);
    // The button's corner is mapped into the succeed page, because a child is moved in its
    // parent's coordinates.
    saveListView->move(Search_SaveListButton->mapTo(SearchSucceedPage, QPoint(0, 0)));
}

void InitialView::on_Search_SaveListButton_clicked() {
    // The panel opens at its first page, whatever a former save left showing, and is placed before
    // it is shown so that it does not jump.
    saveListView->SetCurrentPage(0);
    PlaceSaveListView();
    saveListView->show();
    saveListShown = true;
    HideHelpRows();
}

void InitialView::BackWidgetResize() {
    // Also called from paintEvent for the same reason: the button moves with the layout, and an
    // open panel has to follow it.
    if (saveListShown) PlaceSaveListView();
}

void InitialView::HideSaveListView() {
    if (saveListView) saveListView->hide();
    saveListShown = false;
}

// ---- scale ----

void InitialView::SetScale(double scale) {
    scaleFactor = scale;
    ApplyScale(scale);
}

// The sheets are built as strings, and setting one replaces the widget's former sheet, so buttons
// get font and padding in a single string. At a scale of 1.5 the padding is 21 and 33 pixels; the
// first arg fills both %1 and the second both %2.
void InitialView::ApplyScale(double scale) {
    scaleFactor = scale;
    const QString padding = QStringLiteral("padding:  %1px %2px  %1px %2px;").arg(Scaled(14)).arg(Scaled(22));
    const auto font = [this](int base) { return QStringLiteral("font-size: %1px;").arg(Scaled(base)); };
    const auto text = [&](std::initializer_list<QWidget *> widgets, int base) {
        for (QWidget *w : widgets) w->setStyleSheet(font(base));
    };
    const auto buttons = [&](std::initializer_list<QWidget *> widgets) {
        for (QWidget *w : widgets) w->setStyleSheet(font(design::kBodyPx) + padding);
    };
    const auto helpRow = [&](const char *suffix) {
        for (QWidget *w : HelpRow(QLatin1String(suffix))) w->setStyleSheet(font(design::kHelpPx));
    };
    // Styles the widgets of the current page only; another page gets its sizes when handleResults
    // has switched to it.
    switch (currentPage) {
    case kLoadingPage:
        text({StartTitle}, design::kTitlePx);
        text({StartSubtitle}, design::kSubtitlePx);
        text({LoadingTitle, LoadingTitle_2}, design::kBodyPx);
        helpRow("_7");
        break;
    case kWelcomePage:
    case kFirstUpdatePage:
    case kUpdatePage:
        text({welcomeTitle}, design::kTitlePx);
        text({welcomeSubtitle}, design::kSubtitlePx);
        text({serachTitle}, design::kBodyPx);
        // The three welcome pages share their title and subtitle, while each button is styled only
        // on its own inner page.
        if (currentPage == kWelcomePage) buttons({ChannelsearchButton});
        if (currentPage == kFirstUpdatePage) {
            text({firstUpdateTitle}, design::kBodyPx);
            buttons({firstUpdateButton});
        }
        if (currentPage == kUpdatePage) {
            text({UpdateTitle}, design::kBodyPx);
            buttons({UpdateButton});
        }
        helpRow("");
        break;
    case kGetStartPage:
        text({welcomeTitle_2}, design::kTitlePx);
        text({welcomeSubtitle_2}, design::kSubtitlePx);
        text({welcomeStartTitle}, design::kBodyPx);
        buttons({welcomeStartButton});
        helpRow("_6");
        break;
    case kSearchingPage:
        text({SearchingTitle}, design::kHeadlinePx);
        text({SearchCountLabel}, design::kBodyPx);
        buttons({CancelSearchButton});
        helpRow("_2");
        break;
    case kSearchSucceedPage:
        text({SearchSucceedTitle}, design::kHeadlinePx);
        text({SearchSucceedSubTitle}, design::kBodyPx);
        buttons({SearchStartButton, Search_ChannelSearchButton, Search_SaveListButton});
        text({Search_ChannelSearchLabel, Search_SaveListLabel}, design::kNotePx);
        helpRow("_3");
        break;
    case kSearchFailedPage:
        text({SearchFailedPage}, design::kHeadlinePx);
        text({SearchFailedSubtitle}, design::kBodyPx);
        buttons({SearchFailed_CnSearchButton, SearchFailed_CancelButton});
        text({SearchFailed_CancelTitle}, design::kNotePx);
        helpRow("_4");
        break;
    case kSearchRepeatPage:
        text({SearchRepeatTitleLabel}, design::kHeadlinePx);
        text({SearchRepeatTooltipLabel}, design::kBodyPx);
        buttons({SupportpageButton, SearchRepeatSearchButton});
        text({SearchRepeatSubtitleLabel, solvaneId, solvaneIdVa, softVersion, softVersionVa, FirVersion, FirVersionVa}, design::kNotePx);
        helpRow("_5");
        break;
    default: break;
    }
    // The save panel, the progress bar and the movie are scaled on whatever page is current.
    if (saveListView) saveListView->SetScale(scale);
    ApplyProgressBarRadius();
    loadingMovie.setScaledSize(QSize(Scaled(100), Scaled(100)));
}

// ---- events ----

void InitialView::mouseReleaseEvent(QMouseEvent *) {
    // A click beside the buttons closes an open help text and the save panel.
    HideHelpRows();
    HideSaveListView();
}

void InitialView::paintEvent(QPaintEvent *event) {
    QWidget::paintEvent(event);
    if (saveListShown) PlaceSaveListView();
    const QRect area(0, 0, width(), height());
    // Setting heights and style sheets asks for a new layout and paint, so it is done only when
    // the area has changed; otherwise each paint would cause the next.
    if (area != lastPaintRect) {
        lastPaintRect = area;
        SearchingListWidget->setFixedHeight(Scaled(81));
        SearchSucceedListWidget->setFixedHeight(Scaled(81));
        ApplyProgressBarRadius();
    }
}

void InitialView::resizeEvent(QResizeEvent *event) { QWidget::resizeEvent(event); }

void InitialView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Styles the current page again, as the widget may have been scaled while it was hidden.
    ApplyScale(scaleFactor);
}

// ---- stick identity, dots and texts ----

void InitialView::SetStickId(const QString &id) {
    // Groups the digits as 3, 3, 3 and 2: "12345678901" becomes "123 456 789 01". A shorter id
    // leaves its last groups empty.
    solvaneIdVa->setText(QStringLiteral("%1 %2 %3 %4").arg(id.mid(0, 3), id.mid(3, 3), id.mid(6, 3), id.mid(9, 2)));
}

void InitialView::SetSoftwareVersion(const QString &version) { softVersionVa->setText(version); }

void InitialView::SetFirmwareVersion(const QString &version) { FirVersionVa->setText(version + QStringLiteral("      ")); }

void InitialView::SetStartWaitingPixmap(int nIndex) {
    // The dots follow the movie's frames in rounds of 15: frame 4 shows one dot, 8 two, 12 three,
    // and frame 15 starts again with none. Frames between these keep the text. Each text has three
    // characters.
    switch (nIndex % 15) {
    case 0: LoadingTitle_2->setText(QStringLiteral("   ")); break;
    case 4: LoadingTitle_2->setText(QStringLiteral(".  ")); break;
    case 8: LoadingTitle_2->setText(QStringLiteral(".. ")); break;
    case 12: LoadingTitle_2->setText(QStringLiteral("...")); break;
    default: break;
    }
}

// Called by the constructor and at each language change, so it must set fixed texts only and leave
// the id and version values alone.
void InitialView::RetranslateTexts() {
    for (QLabel *title : {StartTitle, welcomeTitle, welcomeTitle_2}) title->setText(tr("Welcome to Brivo Vidlet"));
    for (QLabel *subtitle : {StartSubtitle, welcomeSubtitle, welcomeSubtitle_2})
        subtitle->setText(tr("Enjoy all progammes in Full HD \nwith your TV-Stick!"));
    LoadingTitle->setText(tr("The software is loading"));
    serachTitle->setText(tr("Before you can start, please perform a"));
    for (QPushButton *button :
         {ChannelsearchButton, Search_ChannelSearchButton, SearchFailed_CnSearchButton, SearchRepeatSearchButton})
        button->setText(tr("Channel search      "));
    // Address and caption are escaped for HTML, so a character such as & in either cannot break
    // the link.
    const QString account = QStringLiteral("<html><head/><body><p><a href=\"%1\"><span style=\" text-decoration: "
                                           "underline; color:#c71222;\">%2</span></a></p></body></html>")
                                .arg(QStringLiteral(ZEB_CUSTOMER_ACCOUNT_URL).toHtmlEscaped(),
                                     tr("customer account").toHtmlEscaped());
    for (const char *suffix : kHelpRowSuffixes) {
        const QString s = QLatin1String(suffix);
        findChild<QPushButton *>(QStringLiteral("helpTextButton") + s)->setText(tr("Require assistance?"));
        findChild<QLabel *>(QStringLiteral("helpLabel1") + s)->setText(tr("Find additional information on our website"));
        findChild<QLabel *>(QStringLiteral("helpLabel2") + s)->setText(tr("and in your"));
        findChild<QLabel *>(QStringLiteral("customer_account_link") + s)->setText(account);
    }
    welcomeStartTitle->setText(tr("We hope you enjoy Brivo Vidlet."));
    welcomeStartButton->setText(tr("Get started      "));
    SearchStartButton->setText(tr("Get started      "));
    firstUpdateTitle->setText(tr("We want to improve your experience, therefore \nwe have optimized the drivers of your "
                                 "TV-Stick. \nBefore you start with the channel search, we ask you to"));
    firstUpdateButton->setText(tr("Update      "));
    UpdateButton->setText(tr("Update      "));
    UpdateTitle->setText(tr("We want to improve your experience, therefore \nwe have updated the player software. "
                            "\nBefore you start with the channel search, we ask you to"));
    SearchingTitle->setText(tr("Searching for channels at the moment..."));
    CancelSearchButton->setText(tr("Cancel      "));
    SearchFailed_CancelButton->setText(tr("Cancel      "));
    // Built from foundCount, so a language change in the middle of a search keeps the number and
    // picks the new plural form.
    ShowFoundCount();
    SearchSucceedSubTitle->setText(tr("Please enjoy Brivo Vidlet in Full HD."));
    Search_ChannelSearchLabel->setText(tr("Still not happy with the result?"));
    Search_SaveListLabel->setText(tr("Do you want to save this channel list?"));
    Search_SaveListButton->setText(tr("Save channel list      "));
    SearchFailedTitle->setText(tr("Oops, sorry no channel has been found!"));
    SearchFailedSubtitle->setText(tr("Unfortunately, no channel has been found during the channel search. \nPlease check "
                                     "the connection and the position of your antenna before restarting the..."));
    SearchFailed_CancelTitle->setText(tr("Do you want to repeat the channel search later?"));
    SearchRepeatTitleLabel->setText(tr("You couldn't find any channels\nduring the last search?"));
    SearchRepeatSubtitleLabel->setText(tr("Here some important information regarding your software:"));
    SearchRepeatTooltipLabel->setText(tr("On our website we provide you with detailed information in order to assist you "
                                         "to enjoy Brivo Vidlet\nas soon as possible. After consulting our website, "
                                         "please repeat the channel search again."));
    SupportpageButton->setText(tr("Support page      "));
    solvaneId->setText(tr("      Brivo Vidlet ID:"));
    softVersion->setText(tr("/ Software version:"));
    FirVersion->setText(tr("/ Firmware version:"));
    if (saveListView) saveListView->RetranslateTexts();
}

void InitialView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) RetranslateTexts();
    QWidget::changeEvent(event);
}
