/*
 * Keeps a grid of channel logos, each a widget laid over a list row of its size. AddLogo builds
 * widget and row at once, the removal methods delete both, and a click is passed on as a row
 * number, so a receiver's own data has to follow the same row order.
 */
#include "searchlogoiconlist.h"

#include "ComponentPart.h"
#include "playlistdatabase.h"
#include "tvguidelogoiconlistitem.h"
#include "zebplayermanager.h"

SearchLogoIconList::SearchLogoIconList(QWidget *parent)
    : QListWidget(parent), m_skinPath(ZebPlayerManager::GetInstance()->GetSkinPath()) {
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    connect(this, &QListWidget::itemClicked, this, &SearchLogoIconList::IconListItemClicked);
}

SearchLogoIconList::~SearchLogoIconList() = default;

TvGuideLogoIconListItem *SearchLogoIconList::Logo(int row) const {
    QListWidgetItem *listItem = item(row);
    return listItem ? qobject_cast<TvGuideLogoIconListItem *>(itemWidget(listItem)) : nullptr;
}

void SearchLogoIconList::AddLogo(const ChannelsItem *item) {
    if (!item || !item->channelsName) return;
    auto *logo = new TvGuideLogoIconListItem(viewport());
    auto *listItem = new QListWidgetItem(this);
    // The list does not size a row after its widget, so the row gets its size here.
    listItem->setSizeHint(logo->size());
    ShowChannelLogo(logo, ChannelLogoOf(m_skinPath, item));
    setItemWidget(listItem, logo);
}

// The row's widget goes first: taking the row would only hide it.
void SearchLogoIconList::RemoveLogo(int row) {
    QListWidgetItem *listItem = item(row);
    if (!listItem) return;
    delete itemWidget(listItem);
    delete takeItem(row);
}

void SearchLogoIconList::RemoveAllLogos() {
    // Takes row 0 each time, since every removal moves the rest up.
    for (int n = count(); n > 0; --n) RemoveLogo(0);
}

void SearchLogoIconList::IconListItemClicked(QListWidgetItem *item) { emit IconListItemClickedSig(row(item)); }
