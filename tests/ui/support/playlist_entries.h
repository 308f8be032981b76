#pragma once
// Play-list entries built as the channel-list building builds them: the entry, its service record
// and its ChannelsItem with `new`, the logo and name as KS_Malloc texts, the programme texts the
// shared empty text.

#include <QByteArray>
#include <QList>

#include <cstring>

#include "ks_task.h"
#include "playlistdatabase.h"
#include "zebplayermanager.h"

namespace zeb::uitest {

inline char *mallocCopy(const QByteArray &bytes) {
    auto *text = static_cast<char *>(KS_Malloc(bytes.size() + 1));
    std::memcpy(text, bytes.constData(), static_cast<size_t>(bytes.size()));
    text[bytes.size()] = '\0';
    return text;
}

struct EntrySpec {
    QByteArray name;
    u16 netId = 8468;
    u16 tsId = 1;
    u16 serviceId = 1;
    u32 frequency = 474000;
    u16 lcn = 0;
    u8 quality = 0;
    u8 strength = 0;
};

inline PlaylistItemInfo *makeEntry(const EntrySpec &spec) {
    auto *service = new service_info_t{};
    service->m_stService.m_dwNetId = spec.netId;
    service->m_stService.m_dwTsId = spec.tsId;
    service->m_stService.m_dwServiceId = spec.serviceId;
    service->m_stService.m_dwFrqn = spec.frequency;
    service->m_dwLcn = spec.lcn;
    service->m_bSgnlQuality = spec.quality;
    service->m_bSgnlStrength = spec.strength;
    std::memcpy(service->m_pbServiceName, spec.name.constData(),
                static_cast<size_t>(qMin(spec.name.size(), SERVICE_NAME_MAX)));
    service->m_bSerNameLen = static_cast<u8>(qMin(spec.name.size(), SERVICE_NAME_MAX));
    auto *channel = new ChannelsItem{};
    channel->lcnData = spec.lcn;
    channel->logPicData = mallocCopy("DefaultLogo.png");
    channel->channelsName = mallocCopy(spec.name);
    channel->eventName = SharedEmptyText();
    channel->startTimeChr = SharedEmptyText();
    channel->endTimeChr = SharedEmptyText();
    return new PlaylistItemInfo{service, channel};
}

// Releases every entry of the list as its owner does, and empties it.
inline void releaseAll(PlayListDataBase *list) {
    for (int i = list->GetCount() - 1; i >= 0; --i) list->DeleteNodeAndContent(i);
    list->ClearNode();
}

inline void releaseAll(QList<PlaylistItemInfo *> &entries) {
    for (PlaylistItemInfo *entry : entries) PlayListDataBase::FreeNode(entry);
    entries.clear();
}

// Saves the custom or the deleted list, empties it without releasing (the caller keeps the
// entries) and reads it back; the list being used.
inline PlayListDataBase *saveAndReadBack(ZebPlayerManager &manager, bool custom) {
    PlayListDataBase *list = custom ? PlayListDataBase::GetCustomPlayList() : PlayListDataBase::GetDeletePlayList();
    if (custom) {
        manager.SaveCustomPlayList();
    } else {
        manager.SaveDeletePlayList();
    }
    list->ClearNode();
    if (custom) {
        manager.ReadCustomPlayList();
    } else {
        manager.ReadDeletePlayList();
    }
    return list;
}

}  // namespace zeb::uitest
