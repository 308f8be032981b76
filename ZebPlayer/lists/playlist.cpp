/*
 * Keeps a list view in step with the shown play list and forwards the view's clicks as signals.
 * Refresh rebuilds the rows from the model, UpdateItems passes fresh data to the existing rows,
 * and ItemMove carries a row move back into the model. Refresh expects g_PlayListMutex to be held,
 * while UpdateItems and ItemMove lock it themselves and, as it is not recursive, must not be
 * called with it held.
 */
#include "playlist.h"

#include <QEvent>

#include "ComponentPart.h"
#include "ui_playlist.h"

PlayList::PlayList(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::PlayList>()) {
    ui->setupUi(this);
    // The getters create a list on first use, so neither pointer is null. Both are kept for the
    // panel's life, so the panel must not be used after DestroyPlayLists.
    m_currentPlayList = PlayListDataBase::GetCurrentPlayList();
    m_customPlayList = PlayListDataBase::GetCustomPlayList();
    m_playListType = 1;
    ui->listWidget->setAttribute(Qt::WA_MacShowFocusRect, false);
    connect(ui->listWidget, &PlayListView::ChannelsItemClickedSig, this, &PlayList::ItemClicked);
    connect(ui->listWidget, &PlayListView::ChannelsItemDoubleClickedSig, this, &PlayList::ItemDoubleClicked);
    connect(ui->listWidget, &PlayListView::ChannelsItemMoveSig, this, &PlayList::ItemMove);
}

PlayList::~PlayList() = default;

void PlayList::Refresh() {
    // Rows added to a shown list relayout every earlier row: build them while the list is hidden.
    const bool shown = ui->listWidget->isVisible();
    if (shown) ui->listWidget->hide();
    ui->listWidget->ClearItems();
    AddRows();
    // A list that was not visible before the refill is left as it was.
    if (shown) ui->listWidget->show();
}

void PlayList::AddRows() {
    const int count = m_currentPlayList->GetCount();
    for (int i = 0; i < count; ++i) {
        // An entry without display data still gets its row: row i must stay entry i.
        static const ChannelsItem kNoDisplayData{};
        pPlaylistItemInfo_t entry = m_currentPlayList->GetItemInfo(i);
        ui->listWidget->AddChannelsItem(entry->pChannelsItem ? entry->pChannelsItem : &kNoDisplayData,
                                        entry->pServiceInfo);
    }
}

void PlayList::Clear() { ui->listWidget->ClearItems(); }

void PlayList::UpdateItems() {
    std::lock_guard<PlayListMutex> locker(g_PlayListMutex);
    const int count = m_currentPlayList->GetCount();
    for (int i = 0; i < count; ++i) {
        pPlaylistItemInfo_t entry = m_currentPlayList->GetItemInfo(i);
        // Entries without display data are skipped, but i still counts them, so later entries keep
        // matching their rows.
        if (entry && entry->pChannelsItem) ui->listWidget->UpdateChannelsItem(static_cast<unsigned>(i), entry->pChannelsItem);
    }
}

service_info_t *PlayList::GetServiceInfo(unsigned int index) {
    pPlaylistItemInfo_t entry = GetItemInfo(index);
    return entry ? entry->pServiceInfo : nullptr;
}

pPlaylistItemInfo_t PlayList::GetItemInfo(unsigned int index) {
    // A negative index arrives as a huge unsigned number, -1 as 4294967295, so this one comparison
    // rejects it as well.
    if (index >= static_cast<unsigned>(m_currentPlayList->GetCount())) return nullptr;
    return m_currentPlayList->GetItemInfo(static_cast<int>(index));
}

int PlayList::GetCount() { return m_currentPlayList->GetCount(); }

void PlayList::SetCurrentIndex(int &index) { ui->listWidget->SetCurrentRow(index); }

bool PlayList::IsEmpty() { return ui->listWidget->count() == 0; }

void PlayList::SetPlayListType(int type) { m_playListType = type; }

void PlayList::RetranslateTexts() {}

void PlayList::AddRow(const ChannelsItem *item) { ui->listWidget->AddChannelsItem(item); }

void PlayList::TakeRow(unsigned int row) { ui->listWidget->TakeRow(row); }

PlayListView *PlayList::ListView() const { return ui->listWidget; }

void PlayList::ItemClicked(int nIndex) { emit ItemClickedSig(nIndex); }

void PlayList::ItemDoubleClicked(int nIndex) { emit ItemDoubleClickedSig(nIndex); }

void PlayList::ItemMove(int startIndex, int endIndex) {
    {
        // The inner block releases the mutex before ItemHaveMoved is emitted. A directly connected
        // receiver that locks it, for instance through UpdateItems, would otherwise block on its
        // own thread.
        std::lock_guard<PlayListMutex> locker(g_PlayListMutex);
        m_currentPlayList->MoveNode(startIndex, endIndex);
        // The same pair of indices is used for both lists, which relies on them having the same
        // order while the custom list is shown.
        if (m_playListType == 1) m_customPlayList->MoveNode(startIndex, endIndex);
    }
    emit ItemHaveMoved();
}

// The panel draws nothing of its own; its child widgets get their own paint events.
void PlayList::paintEvent(QPaintEvent *) {}

void PlayList::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) RetranslateTexts();
    QWidget::changeEvent(event);
}
