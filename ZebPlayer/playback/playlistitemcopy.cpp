/*
 * Clones a play-list entry block by block into zeroed memory and frees it along the same
 * structure. The constructor leaves a null wherever the source has one or an allocation fails, and
 * FreeCopy walks whatever was built. Moves hand over the single pointer, so one object owns the
 * blocks.
 */
#include "playlistitemcopy.h"

#include <cstring>
#include <utility>

#include "ks_task.h"
#include "playlistdatabase.h"

namespace {

// No constructor runs, so T must be plain data; the zeroing leaves pointers that are not filled
// later null.
template <typename T>
T *ZeroedBlock() {
    void *block = KS_Malloc(static_cast<int>(sizeof(T)));
    if (block) std::memset(block, 0, sizeof(T));
    return static_cast<T *>(block);
}

// The extra byte carries the terminator: "News" takes five.
char *CopyText(const char *text) {
    if (!text) return nullptr;
    const size_t length = std::strlen(text);
    auto *copy = static_cast<char *>(KS_Malloc(static_cast<int>(length + 1)));
    if (copy) std::memcpy(copy, text, length + 1);
    return copy;
}

// Fields not assigned here stay zero; a new text field needs a line here and in FreeCopy.
ChannelsItem *CopyChannelsItem(const ChannelsItem &source) {
    ChannelsItem *copy = ZeroedBlock<ChannelsItem>();
    if (!copy) return nullptr;
    copy->logPicData = CopyText(source.logPicData);
    copy->channelsName = CopyText(source.channelsName);
    copy->eventName = CopyText(source.eventName);
    copy->startTimeChr = CopyText(source.startTimeChr);
    copy->endTimeChr = CopyText(source.endTimeChr);
    copy->lcnData = source.lcnData;
    copy->progress = source.progress;
    copy->eventStart = source.eventStart;
    copy->eventEnd = source.eventEnd;
    copy->duration = source.duration;
    return copy;
}

void FreeCopy(PlaylistItemInfo *copy) {
    if (!copy) return;
    // Innermost first: the texts are reached through the item, and the item through the entry.
    if (ChannelsItem *item = copy->pChannelsItem) {
        for (char *text : {item->logPicData, item->channelsName, item->eventName, item->startTimeChr, item->endTimeChr}) {
            KS_Free(text);
        }
        KS_Free(item);
    }
    KS_Free(copy->pServiceInfo);
    KS_Free(copy);
}

}  // namespace

PlaylistItemCopy::PlaylistItemCopy(const PlaylistItemInfo *item) {
    if (!item) return;
    m_item = ZeroedBlock<PlaylistItemInfo>();
    if (!m_item) return;
    if (item->pChannelsItem) m_item->pChannelsItem = CopyChannelsItem(*item->pChannelsItem);
    if (item->pServiceInfo) {
        m_item->pServiceInfo = ZeroedBlock<service_info_t>();
        if (m_item->pServiceInfo) std::memcpy(m_item->pServiceInfo, item->pServiceInfo, sizeof(service_info_t));
    }
}

PlaylistItemCopy::~PlaylistItemCopy() { reset(); }

PlaylistItemCopy::PlaylistItemCopy(PlaylistItemCopy &&other) noexcept : m_item(std::exchange(other.m_item, nullptr)) {}

PlaylistItemCopy &PlaylistItemCopy::operator=(PlaylistItemCopy &&other) noexcept {
    // Without this test a self-move would free the entry and end up empty.
    if (this != &other) {
        reset();
        m_item = std::exchange(other.m_item, nullptr);
    }
    return *this;
}

void PlaylistItemCopy::reset() {
    FreeCopy(m_item);
    // A later reset or the destructor then finds nothing to free twice.
    m_item = nullptr;
}
