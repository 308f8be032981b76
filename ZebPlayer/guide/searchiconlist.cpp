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

TvGuideIconListItem *SearchIconList::Tile(int row) const {
    QListWidgetItem *listItem = item(row);
    return listItem ? qobject_cast<TvGuideIconListItem *>(itemWidget(listItem)) : nullptr;
}

void SearchIconList::AddTile(const ChannelsItem *item, dvb_service_t service) {
    if (!item) return;
    auto *tile = new TvGuideIconListItem(viewport());
    auto *listItem = new QListWidgetItem(this);
    listItem->setSizeHint(tile->size());
    ShowChannelLogo(tile, ChannelLogoOf(m_skinPath, item));
    tile->SetTitle(DvbStringToQString(item->eventName));
    tile->SetServiceInfo(item, service);
    tile->SetText(SpanText(item));
    tile->SetProgress(static_cast<int>(item->progress));
    setItemWidget(listItem, tile);
}

void SearchIconList::RemoveTile(int row) {
    QListWidgetItem *listItem = item(row);
    if (!listItem) return;
    delete itemWidget(listItem);
    delete takeItem(row);
}

void SearchIconList::RemoveAllTiles() {
    for (int n = count(); n > 0; --n) RemoveTile(0);
    clear();
}

void SearchIconList::TvShowsItemClicked(QListWidgetItem *item) {
    ReleaseClickedTexts();
    std::memset(&g_clickedService, 0, sizeof g_clickedService);
    std::memset(&g_clickedProgramme, 0, sizeof g_clickedProgramme);
    if (TvGuideIconListItem *tile = Tile(row(item))) tile->GetServiceInfo(&g_clickedService, &g_clickedProgramme);
    emit IconItemClickedSig(&g_clickedService, &g_clickedProgramme);
}
