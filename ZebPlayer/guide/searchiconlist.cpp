/*
 * A list widget whose rows begin as stored records and turn into tile widgets on demand. AddTile
 * copies the caller's record into m_pending and inserts a bare, sized row; BuildTilesInView or
 * Tile later hands that row to BuildTile, which fills a tile from the copy and empties the entry.
 * m_pending runs parallel to the rows, so adding and removing have to change both. A click goes
 * through Tile too, then refills two file-level buffers and emits their addresses.
 */
#include "searchiconlist.h"

#include <cstring>

#include "ComponentPart.h"
#include "dvbtext.h"
#include "playlistdatabase.h"
#include "ks_task.h"
#include "tvguideiconlistitem.h"
#include "zebplayermanager.h"

namespace {

// The click buffers: the last clicked tile's key and record copy, for the receivers of the click.
dvb_service_t g_clickedService{};
ChannelsItem g_clickedProgramme{};

// The texts of the previous click's copy are released before the buffer is zeroed.
void ReleaseClickedTexts() {
    for (char *text : {g_clickedProgramme.logPicData, g_clickedProgramme.channelsName, g_clickedProgramme.eventName,
                       g_clickedProgramme.startTimeChr, g_clickedProgramme.endTimeChr}) {
        if (text && text != SharedEmptyText()) KS_Free(text);
    }
}

// Keeps null apart from empty: a null pointer gives a null QByteArray, "" gives an empty one that
// is not null, and TextOf turns each back into what it was.
QByteArray Kept(const char *text) { return text ? QByteArray(text) : QByteArray(); }

char *TextOf(const QByteArray &kept) { return kept.isNull() ? nullptr : const_cast<char *>(kept.constData()); }

// Gives "20:15 - 21:00", or no text at all when either end is missing.
QString SpanText(const ChannelsItem *item) {
    if (!item->startTimeChr || !*item->startTimeChr || !item->endTimeChr || !*item->endTimeChr) return QString();
    return QString::fromUtf8(item->startTimeChr) + QStringLiteral(" - ") + QString::fromUtf8(item->endTimeChr);
}

}  // namespace

SearchIconList::SearchIconList(QWidget *parent)
    : QListWidget(parent), m_skinPath(ZebPlayerManager::GetInstance()->GetSkinPath()) {
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    connect(this, &QListWidget::itemClicked, this, &SearchIconList::TvShowsItemClicked);
}

SearchIconList::~SearchIconList() = default;

bool SearchIconList::HasTile(int row) const {
    QListWidgetItem *listItem = item(row);
    return listItem && itemWidget(listItem);
}

TvGuideIconListItem *SearchIconList::Tile(int row) {
    QListWidgetItem *listItem = item(row);
    if (!listItem) {
        return nullptr;
    }
    BuildTile(row);
    return qobject_cast<TvGuideIconListItem *>(itemWidget(listItem));
}

void SearchIconList::AddTile(const ChannelsItem *item, dvb_service_t service) {
    if (!item) {
        return;
    }
    PendingTile kept;
    kept.pending = true;
    kept.service = service;
    kept.times.progress = item->progress;
    kept.times.eventStart = item->eventStart;
    kept.times.eventEnd = item->eventEnd;
    kept.times.duration = item->duration;
    kept.logo = Kept(item->logPicData);
    kept.channel = Kept(item->channelsName);
    kept.event = Kept(item->eventName);
    kept.start = Kept(item->startTimeChr);
    kept.end = Kept(item->endTimeChr);
    // Stored before the row is inserted, so the new row already has its entry at the same index
    // when the list reacts to it.
    m_pending.push_back(std::move(kept));
    auto *listItem = new QListWidgetItem(this);
    listItem->setSizeHint(QSize(TvGuideIconListItem::kWidth, TvGuideIconListItem::kHeight));
}

bool SearchIconList::IsPending(int row) const {
    return row >= 0 && static_cast<size_t>(row) < m_pending.size() && m_pending[static_cast<size_t>(row)].pending;
}

void SearchIconList::BuildTile(int row) {
    if (!IsPending(row)) {
        return;
    }
    PendingTile &kept = m_pending[static_cast<size_t>(row)];
    ChannelsItem record = kept.times;
    record.logPicData = TextOf(kept.logo);
    record.channelsName = TextOf(kept.channel);
    record.eventName = TextOf(kept.event);
    record.startTimeChr = TextOf(kept.start);
    record.endTimeChr = TextOf(kept.end);
    auto *tile = new TvGuideIconListItem(viewport());
    ShowChannelLogo(tile, ChannelLogoOf(m_skinPath, &record));
    tile->SetTitle(DvbStringToQString(record.eventName));
    tile->SetServiceInfo(&record, kept.service);
    tile->SetText(SpanText(&record));
    tile->SetProgress(static_cast<int>(record.progress));
    // The texts in record point into kept, so this reset has to follow the last use of record. It
    // also clears pending, which makes later BuildTile calls for the row do nothing.
    kept = PendingTile();
    setItemWidget(item(row), tile);
}

void SearchIconList::BuildTilesInView() {
    const QRect shown = viewport()->visibleRegion().boundingRect();
    if (shown.isEmpty()) {
        return;
    }
    for (int row = 0; row < count(); ++row) {
        if (IsPending(row) && visualItemRect(item(row)).intersects(shown)) {
            BuildTile(row);
        }
    }
}

void SearchIconList::RemoveTile(int row) {
    QListWidgetItem *listItem = item(row);
    if (!listItem) return;
    delete itemWidget(listItem);
    delete takeItem(row);
    // Later rows move up by one, and their entries have to move with them.
    if (static_cast<size_t>(row) < m_pending.size()) {
        m_pending.erase(m_pending.begin() + row);
    }
}

void SearchIconList::RemoveAllTiles() {
    for (int n = count(); n > 0; --n) RemoveTile(0);
    clear();
    m_pending.clear();
}

void SearchIconList::TvShowsItemClicked(QListWidgetItem *item) {
    // The order matters: zeroing first would lose the only pointers to the earlier texts. An item
    // without a row here gives no tile, and the signal then carries zeroed buffers.
    ReleaseClickedTexts();
    std::memset(&g_clickedService, 0, sizeof g_clickedService);
    std::memset(&g_clickedProgramme, 0, sizeof g_clickedProgramme);
    if (TvGuideIconListItem *tile = Tile(row(item))) tile->GetServiceInfo(&g_clickedService, &g_clickedProgramme);
    emit IconItemClickedSig(&g_clickedService, &g_clickedProgramme);
}
