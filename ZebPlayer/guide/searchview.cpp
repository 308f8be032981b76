/*
 * Runs one search at a time and turns its results into two grids of tiles. A click or Return
 * clears the old tiles and results, enters the Searching state and emits SearchOperate, which
 * carries the list to the worker's thread. The worker's finished signal returns to loadUISlot,
 * which adds channel tiles, then programme tiles, sizes both grids and builds the programme tiles
 * in view. Scrolling, showing or resizing the page later builds further tiles through the same
 * BuildShownTiles.
 */
#include "searchview.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>

#include <cstring>

#include "ComponentPart.h"
#include "dvbtext.h"
#include "ks_task.h"
#include "playlistdatabase.h"
#include "searchiconlist.h"
#include "searchlogoiconlist.h"
#include "ui_searchview.h"
#include "zebplayermanager.h"

namespace {

// Channels shown nowhere: what the decoded name holding one of these words stands for.
const char *const kHiddenChannelWords[] = {"(Internet)", "(connect)"};

// Matches a word anywhere in the name and minds the case: "News (Internet)" is hidden, "News
// (internet)" is not.
bool IsHiddenChannel(const QString &name) {
    for (const char *word : kHiddenChannelWords) {
        if (name.contains(QLatin1String(word))) return true;
    }
    return false;
}

bool HasName(const SearchListItemInfo *entry) { return entry->channel && entry->channel->channelsName; }

// strlen cannot take null, so a null text is passed on with length -1 instead.
char *CopyOrNull(const char *text) { return search::CopyText(text, text ? static_cast<int>(std::strlen(text)) : -1); }

// The shared empty text belongs to no single field and must not be freed here. The old buffer goes
// before the copy is made, so text must not point into it.
void ReplaceText(char *&field, const char *text) {
    if (field && field != SharedEmptyText()) KS_Free(field);
    field = CopyOrNull(text);
}

}  // namespace

SearchView::SearchView(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::SearchView>()) {
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    // One list serves the page for its whole life: searches empty it and use it again, and its
    // pointer goes out with each SearchOperate.
    m_resultList = new SearchResultList;
    m_nSearchState = ResultsShown;
    StartSearchThread();
    InitView();
    RetranslateTexts();
    ConnectSearchSignals();
}

SearchView::~SearchView() {
    // quit() takes effect only once the worker's running slot has returned to its event loop, so
    // the stop flag comes first; otherwise wait() would last as long as the search.
    m_stop->store(true);
    m_workerThread.quit();
    m_workerThread.wait();
    // Only after wait() is the worker's thread sure to be done with the list.
    ClearResults();
    delete m_resultList;
}

void SearchView::StartSearchThread() {
    // Created without a parent, since Qt refuses to move an object with a parent to another
    // thread; the finished signal deletes it instead.
    auto *worker = new SearchThread(m_stop);
    worker->moveToThread(&m_workerThread);
    connect(&m_workerThread, &QThread::finished, worker, &QObject::deleteLater);
    // Page and worker live in different threads, so Qt queues both signals: Search runs in the
    // worker's event loop, loadUISlot in the GUI's.
    connect(this, &SearchView::SearchOperate, worker, &SearchThread::Search);
    connect(worker, &SearchThread::SearchFinishedSig, this, &SearchView::loadUISlot);
    m_workerThread.start(QThread::InheritPriority);
}

void SearchView::InitView() {
    // Mouse events the page leaves unhandled stop here instead of going on to the parent widget.
    setAttribute(Qt::WA_NoMousePropagation);
    ui->stackedWidget->setCurrentIndex(ResultsShown);
    ui->ChannelsWidget->hide();
    ui->TvShowWidget->hide();
    m_animationPath =
        ConvertSeparator(ZebPlayerManager::GetInstance()->GetSkinPath() + QStringLiteral("image\\install\\PROCESSING.gif"));
    m_movie.setFileName(m_animationPath);
}

void SearchView::RetranslateTexts() {
    ui->SearchTitleLabel->setText(tr("SEARCH"));
    ui->SearchBt->setText(tr("Search"));
    ui->TooltipLabel->setText(tr("What are you looking for?"));
    ui->channelsLabel->setText(tr("CHANNELS"));
    ui->TvShowLabel->setText(tr("TV SHOWS"));
    ui->SearchlineEdit->setPlaceholderText(tr("Channel name, genre, tv show ..."));
}

void SearchView::changeEvent(QEvent *event) {
    // Not the form's own retranslation: it empties the no-result line and the animation's label.
    if (event->type() == QEvent::LanguageChange) RetranslateTexts();
    QWidget::changeEvent(event);
}

void SearchView::ConnectSearchSignals() {
    connect(ui->SearchBt, &QPushButton::clicked, this, &SearchView::SearchBtnClickedSlot);
    connect(ui->SearchlineEdit, &QLineEdit::returnPressed, this, &SearchView::SearchBtnClickedSlot);
    connect(ui->channellistWidget, &SearchLogoIconList::IconListItemClickedSig, this,
            &SearchView::ChannelsListItemClickedSlot);
    connect(ui->TvShowlistWidget, &SearchIconList::IconItemClickedSig, this, &SearchView::TvShowsItemClickedSlot);
    connect(ui->scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, &SearchView::BuildShownTiles);
}

// The state value is also the page index in stackedWidget, so the order of SearchState and of the
// form's pages must agree. The animation runs only while its page is the current one.
void SearchView::SetSearchState(int state) {
    if (state == Searching) {
        ui->SearchingLable->setMovie(&m_movie);
        m_movie.start();
    } else {
        m_movie.stop();
    }
    m_nSearchState = state;
    ui->stackedWidget->setCurrentIndex(state);
}

void SearchView::SearchBtnClickedSlot() {
    // During a search the list is the worker's; a second start would empty it while the worker
    // uses it.
    if (m_nSearchState == Searching) return;
    ui->channellistWidget->RemoveAllLogos();
    ui->TvShowlistWidget->RemoveAllTiles();
    m_channelTiles.clear();
    ui->ChannelsWidget->hide();
    ui->TvShowWidget->hide();
    ui->SearchResultLabel->clear();
    const QString text = ui->SearchlineEdit->text().trimmed();
    // A blank text ends here with the tiles gone, while the state and the old result list stay as
    // they were.
    if (text.isEmpty()) return;
    SetSearchState(Searching);
    // Paints the waiting page at once instead of leaving it to a later turn of the event loop.
    repaint();
    // Must come before the signal: from the emit on, the list may not be touched until loadUISlot
    // runs.
    ClearResults();
    emit SearchOperate(text, m_resultList);
}

// Walks by index because entries may leave the list on the way. With a hidden channel at 1 of 3,
// removing it moves the third entry to 1, so i stays and that entry is looked at next. Entries
// without a name stay in the list but get no tile.
void SearchView::AddChannelTiles() {
    for (int i = 0; i < m_resultList->size();) {
        const SearchListItemInfo *entry = m_resultList->at(i);
        if (!HasName(entry)) {
            ++i;
            continue;
        }
        if (IsHiddenChannel(DvbStringToQString(entry->channel->channelsName))) {
            RemoveEntry(i);
            continue;
        }
        ui->channellistWidget->AddLogo(entry->channel);
        // Appended together with the logo, so that a tile's row is also the index of its service
        // when it is clicked.
        m_channelTiles.append(entry->service);
        ++i;
    }
}

// Runs after AddChannelTiles, which has already taken out the hidden channels; their programmes
// therefore get no tile either.
void SearchView::AddProgrammeTiles() {
    for (SearchListItemInfo *entry : *m_resultList) {
        if (!HasName(entry) || !entry->programmes) continue;
        for (ChannelsItem *programme : *entry->programmes) {
            if (!programme->eventName) continue;
            // The logo name points into m_logoBuffer, which the next lookup overwrites, so each
            // programme takes its own copy at once. The channel's name is copied too, rather than
            // shared between records.
            ReplaceText(programme->logPicData, LogoFileForName(entry->channel->channelsName));
            ReplaceText(programme->channelsName, entry->channel->channelsName);
            // A programme whose logo name is null or empty gets no tile.
            if (programme->logPicData && *programme->logPicData) ui->TvShowlistWidget->AddTile(programme, entry->service);
        }
    }
}

void SearchView::SizeGrids() {
    ui->ChannelsWidget->show();
    ui->TvShowWidget->show();
    ui->scrollArea->verticalScrollBar()->setValue(0);
    const auto gridHeight = [](QListWidget *grid) {
        // Rounds up to whole rows: 3 tiles give 5 / 3 = 1 row, 4 tiles give 6 / 3 = 2.
        const int rows = (grid->count() + kTilesPerRow - 1) / kTilesPerRow;
        // The first tile's height stands for all rows; an empty grid has no item 0 to ask and gets
        // height 0.
        return grid->count() > 0 ? rows * grid->item(0)->sizeHint().height() : 0;
    };
    const int c = gridHeight(ui->channellistWidget);
    ui->channellistWidget->setFixedHeight(c);
    ui->ChannelsWidget->setFixedHeight(c + kLabelHeight);
    const int t = gridHeight(ui->TvShowlistWidget);
    const int h = ui->scrollArea->height();
    // When both sections are taller than the scroll area they keep their natural heights and the
    // page scrolls. Otherwise TV SHOWS takes the space left over: with c = 220, t = 110 and h =
    // 500, its section gets 500 - 260 = 240 and its grid 200, so both sections fill exactly 500.
    if (c + t + 2 * kLabelHeight > h) {
        ui->TvShowWidget->setFixedHeight(t + kLabelHeight);
        ui->TvShowlistWidget->setFixedHeight(t);
    } else {
        ui->TvShowWidget->setFixedHeight(h - (c + kLabelHeight));
        ui->TvShowlistWidget->setFixedHeight(h - (c + kLabelHeight) - kLabelHeight);
    }
}

void SearchView::loadUISlot(QString SearchStr) {
    if (!m_resultList) return;
    AddChannelTiles();
    AddProgrammeTiles();
    if (ui->channellistWidget->count() > 0 || ui->TvShowlistWidget->count() > 0) {
        SizeGrids();
        // The state changes before the build, because BuildShownTiles returns in any state but
        // ResultsShown. For the same reason the scroll reset inside SizeGrids builds nothing yet.
        SetSearchState(ResultsShown);
        BuildShownTiles();
    } else {
        SetSearchState(NothingFound);
        ShowNoResult(SearchStr);
    }
    update();
}

// The grids' new heights reach the scroll area through layout requests that Qt posts one level at
// a time; they are handled here, inside out, so that the tiles built are the ones the coming paint
// shows.
void SearchView::BuildShownTiles() {
    // The layout requests sent below can move the scroll bar or resize the page, which calls this
    // method again; the flag ends such a nested call.
    if (m_buildingTiles || !isVisible() || m_nSearchState != ResultsShown) {
        return;
    }
    m_buildingTiles = true;
    for (QWidget *level : {static_cast<QWidget *>(ui->stackedWidget), ui->TvShowWidget, ui->scrollAreaWidgetContents,
                           static_cast<QWidget *>(ui->scrollArea)}) {
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(level, &request);
    }
    ui->TvShowlistWidget->BuildTilesInView();
    m_buildingTiles = false;
}

void SearchView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    BuildShownTiles();
}

void SearchView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    BuildShownTiles();
}

void SearchView::ShowNoResult(const QString &text) {
    // A plain-text label: the typed text shows as typed, never as markup.
    ui->SearchResultLabel->setText(tr("Sorry! 0 result found for ") + QLatin1Char('"') + text + QStringLiteral("\"!"));
}

void SearchView::ChannelsListItemClickedSlot(int index) {
    // The service list is emptied when a new search starts, so an index is checked against what it
    // holds now.
    if (index < 0 || index >= m_channelTiles.size()) return;
    const dvb_service_t &service = m_channelTiles.at(index);
    // The ids travel as signed 16-bit values: 40000 arrives as -25536, and a cast to unsigned
    // short gives 40000 back.
    emit ChannelsListItemClickedSig(static_cast<short>(service.m_dwNetId), static_cast<short>(service.m_dwTsId),
                                    static_cast<short>(service.m_dwServiceId));
}

void SearchView::TvShowsItemClickedSlot(dvb_service_t *ServiceInfo, pChannelsItem ProgramInfo) {
    emit TvShowsItemClickedSig(ServiceInfo, ProgramInfo);
}

void SearchView::ClearResults() { search::ClearResultList(m_resultList); }

// Takes the entry out before freeing it, so the list holds no dangling pointer; later entries move
// down by one.
void SearchView::RemoveEntry(int index) {
    if (!m_resultList || index < 0 || index >= m_resultList->size()) return;
    search::FreeEntry(m_resultList->takeAt(index));
}

// The returned pointer is valid until the next call, which replaces the buffer behind it.
const char *SearchView::LogoFileForName(const char *name) {
    m_logoBuffer = ZebPlayerManager::GetInstance()->GetChannelLogo(name).toUtf8();
    return m_logoBuffer.constData();
}
