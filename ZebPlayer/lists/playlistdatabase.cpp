/*
 * Keeps the process-wide play lists as lists of entry pointers and provides lookup, reordering and
 * release. Each list is created on first request, and all are destroyed together. Adding, moving
 * and sorting touch only pointers; an entry's memory is released in FreeNode. DeleteNodeAndContent
 * removes the pointer from its own list alone, so pointers to the same entry in other lists must
 * be dropped as well. Nothing here takes the mutex, so the caller has to hold it.
 */
#include "playlistdatabase.h"

#include <QMap>

#include "ks_task.h"
#include "zebplayermanager.h"

PlayListMutex g_PlayListMutex;

namespace {

// A writable array, because entries hold their texts as plain char pointers. Its address is what
// identifies the shared text.
char g_emptyText[1] = {'\0'};

PlayListDataBase *g_currentPlayList = nullptr;
PlayListDataBase *g_allServicePlayList = nullptr;
PlayListDataBase *g_customPlayList = nullptr;
PlayListDataBase *g_deletePlayList = nullptr;

// The network whose LCNs order the play list.
constexpr u16 kLcnNetwork = 8468;
constexpr int kDefaultOrderCount = 167;

// The frequency counts, so one service received on two frequencies is two services here.
bool isSameService(const service_info_t &a, const service_info_t &b) {
    return a.m_stService.m_dwServiceId == b.m_stService.m_dwServiceId &&
           a.m_stService.m_dwNetId == b.m_stService.m_dwNetId && a.m_stService.m_dwFrqn == b.m_stService.m_dwFrqn;
}

// Every text an entry owns: not null and not the shared empty text.
void freeText(char *&text) {
    // The address is compared, not the content: an empty text in a buffer of its own is still
    // freed.
    if (text && text != g_emptyText) KS_Free(text);
    text = nullptr;
}

// The pointer is taken by reference so that the new object is stored in the global itself. After
// destroy has set it to null, the next request makes a new, empty list.
PlayListDataBase *instance(PlayListDataBase *&pointer) {
    if (!pointer) pointer = new PlayListDataBase();
    return pointer;
}

void destroy(PlayListDataBase *&pointer) {
    delete pointer;
    pointer = nullptr;
}

}  // namespace

char *SharedEmptyText() { return g_emptyText; }

PlayListDataBase::PlayListDataBase(QObject *parent) : QObject(parent) {}

PlayListDataBase::~PlayListDataBase() = default;

void PlayListDataBase::AddNode(pPlaylistItemInfo_t item) { m_nodes.append(item); }

void PlayListDataBase::AddNodes(QList<PlaylistItemInfo *> nodes) { m_nodes.append(nodes); }

void PlayListDataBase::InsertNode(int Index, pPlaylistItemInfo_t item) {
    m_nodes.insert(qBound(0, Index, m_nodes.size()), item);
}

void PlayListDataBase::DeleteNodeAndContent(int Index) {
    if (Index < 0 || Index >= m_nodes.size()) return;
    FreeNode(m_nodes.at(Index));
    m_nodes.removeAt(Index);
}

// The entry itself lives on: if this list owned it, the caller must pass it to another owning list
// or free it.
void PlayListDataBase::DeleteNode(int Index) {
    if (Index < 0 || Index >= m_nodes.size()) return;
    m_nodes.removeAt(Index);
}

void PlayListDataBase::MoveNode(int oriIndex, int endIndex) {
    if (oriIndex < 0 || oriIndex >= m_nodes.size() || endIndex < 0 || endIndex >= m_nodes.size()) return;
    // The entry ends up at endIndex and those between shift by one: moving 0 to 2 in A B C D gives
    // B C A D.
    m_nodes.move(oriIndex, endIndex);
}

void PlayListDataBase::ClearNode() { m_nodes.clear(); }

int PlayListDataBase::GetCount() { return m_nodes.size(); }

pPlaylistItemInfo_t PlayListDataBase::GetItemInfo(int index) {
    return index >= 0 && index < m_nodes.size() ? m_nodes.at(index) : nullptr;
}

bool PlayListDataBase::IsNodeExist(pPlaylistItemInfo_t item) const {
    return GetNodeIndex(item) >= 0;
}

int PlayListDataBase::GetNodeIndex(pPlaylistItemInfo_t item) const {
    // An entry without a service record matches nothing, not even itself.
    if (!item || !item->pServiceInfo) return -1;
    for (int i = 0; i < m_nodes.size(); ++i) {
        const PlaylistItemInfo *node = m_nodes.at(i);
        if (node && node->pServiceInfo && isSameService(*node->pServiceInfo, *item->pServiceInfo)) return i;
    }
    return -1;
}

void PlayListDataBase::SortNodes(int mode) {
    QList<PlaylistItemInfo *> sorted;
    if (mode == 1) {
        SortNodesByDefaultOrder(m_nodes, sorted);
    } else if (mode == 0) {
        SortNodesByLcn(m_nodes, sorted);
    } else {
        return;
    }
    // The result replaces the whole list. Entries that a sort leaves out, such as null ones,
    // disappear from this list but are not freed.
    m_nodes = sorted;
}

QList<PlaylistItemInfo *> *PlayListDataBase::GetNodeList() { return &m_nodes; }

void PlayListDataBase::FreeNode(pPlaylistItemInfo_t item) {
    if (!item) return;
    if (ChannelsItem *channel = item->pChannelsItem) {
        // The texts go first, while the structure that holds their pointers still exists. They are
        // returned with KS_Free, the structures with delete.
        freeText(channel->logPicData);
        freeText(channel->channelsName);
        freeText(channel->eventName);
        freeText(channel->startTimeChr);
        freeText(channel->endTimeChr);
    }
    delete item->pServiceInfo;
    delete item->pChannelsItem;
    delete item;
}

void PlayListDataBase::SortNodesByDefaultOrder(const QList<PlaylistItemInfo *> &source,
                                               QList<PlaylistItemInfo *> &output) {
    const ZebPlayerManager *manager = ZebPlayerManager::GetInstance();
    QList<PlaylistItemInfo *> unranked;
    // Entries of one rank, the later first: one channel received from two sites comes out reversed.
    QMap<int, QList<PlaylistItemInfo *>> ranked;
    for (PlaylistItemInfo *node : source) {
        if (!node) continue;
        // An entry without display data has no name to look up and is treated as unranked.
        const int rank = node->pChannelsItem ? manager->GetChannelDefaultOrder(node->pChannelsItem->channelsName) : -1;
        if (rank < 0) {
            unranked.append(node);
        } else {
            ranked[rank].prepend(node);
        }
    }
    // value returns an empty list for a rank that no entry has, so gaps add nothing. Ranks 0 to
    // 166 come out in ascending order, and the unranked entries follow in their source order.
    for (int rank = 0; rank < kDefaultOrderCount; ++rank) output.append(ranked.value(rank));
    output.append(unranked);
}

void PlayListDataBase::SortNodesByLcn(const QList<PlaylistItemInfo *> &source, QList<PlaylistItemInfo *> &output) {
    // The output is built from three groups: entries of kLcnNetwork with an LCN, sorted by it,
    // then those of that network with LCN 0, then the other networks. The last two groups keep
    // their source order.
    QList<PlaylistItemInfo *> withLcn;
    QList<PlaylistItemInfo *> withoutLcn;
    QList<PlaylistItemInfo *> otherNetworks;
    for (PlaylistItemInfo *node : source) {
        if (!node || !node->pServiceInfo) continue;
        if (node->pServiceInfo->m_stService.m_dwNetId != kLcnNetwork) {
            otherNetworks.append(node);
        } else if (node->pServiceInfo->m_dwLcn != 0) {
            withLcn.append(node);
        } else {
            withoutLcn.append(node);
        }
    }
    QList<PlaylistItemInfo *> sorted;
    for (PlaylistItemInfo *node : withLcn) {
        const service_info_t &entry = *node->pServiceInfo;
        // Insertion sort: place stops at the first entry whose LCN is not lower. With LCNs 1, 3, 7
        // in the list, a new 5 stops at place 2 and goes in before the 7.
        int place = 0;
        while (place < sorted.size() && sorted.at(place)->pServiceInfo->m_dwLcn < entry.m_dwLcn) ++place;
        if (place == sorted.size()) {
            sorted.append(node);
            continue;
        }
        const service_info_t &found = *sorted.at(place)->pServiceInfo;
        // Two different services on one LCN both stay, the later one in front. The same stream and
        // service id on that LCN means one service found twice, whatever the frequencies, and one
        // entry is kept. Quality decides and strength only breaks a tie: quality 80 with strength
        // 40 replaces 70 with 90, and on a full tie the earlier entry stays.
        if (found.m_dwLcn > entry.m_dwLcn || found.m_stService.m_dwTsId != entry.m_stService.m_dwTsId ||
            found.m_stService.m_dwServiceId != entry.m_stService.m_dwServiceId) {
            sorted.insert(place, node);
        } else if (entry.m_bSgnlQuality > found.m_bSgnlQuality ||
                   (entry.m_bSgnlQuality == found.m_bSgnlQuality && entry.m_bSgnlStrength > found.m_bSgnlStrength)) {
            // One service found twice on its LCN: the better reception stays.
            sorted[place] = node;
        }
    }
    output.append(sorted);
    output.append(withoutLcn);
    output.append(otherNetworks);
}

// The deleted list is not made here but at its first request.
void PlayListDataBase::CreatePlayLists() {
    instance(g_currentPlayList);
    instance(g_allServicePlayList);
    instance(g_customPlayList);
}

PlayListDataBase *PlayListDataBase::GetCurrentPlayList() { return instance(g_currentPlayList); }

PlayListDataBase *PlayListDataBase::GetAllServicePlayList() { return instance(g_allServicePlayList); }

PlayListDataBase *PlayListDataBase::GetCustomPlayList() { return instance(g_customPlayList); }

PlayListDataBase *PlayListDataBase::GetDeletePlayList() { return instance(g_deletePlayList); }

// No entry is released, so owned entries must be freed beforehand. Pointers obtained from the
// getters earlier are invalid afterwards.
void PlayListDataBase::DestroyPlayLists() {
    destroy(g_currentPlayList);
    destroy(g_customPlayList);
    destroy(g_allServicePlayList);
    destroy(g_deletePlayList);
}
