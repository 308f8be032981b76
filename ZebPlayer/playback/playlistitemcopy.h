#pragma once
// A deep copy of a play-list entry: the entry, its ChannelsItem with that item's five texts and its
// 300-byte service record, all in KS_Malloc blocks. The now-running refresher replaces an entry's
// texts on its own thread under g_PlayListMutex, so the panels read a copy taken under that mutex.
// A part that cannot be allocated stays null in the copy; an entry record that cannot be allocated
// gives an empty copy. Owned by one thread at a time; no lock of its own.

struct PlaylistItemInfo;

class PlaylistItemCopy {
public:
    PlaylistItemCopy() = default;
    // Copies the entry; null gives an empty copy. The caller holds g_PlayListMutex where the
    // refresher may write the entry.
    explicit PlaylistItemCopy(const PlaylistItemInfo *item);
    ~PlaylistItemCopy();
    PlaylistItemCopy(PlaylistItemCopy &&other) noexcept;
    PlaylistItemCopy &operator=(PlaylistItemCopy &&other) noexcept;
    PlaylistItemCopy(const PlaylistItemCopy &) = delete;
    PlaylistItemCopy &operator=(const PlaylistItemCopy &) = delete;

    PlaylistItemInfo *get() const { return m_item; }
    explicit operator bool() const { return m_item != nullptr; }
    void reset();

private:
    PlaylistItemInfo *m_item = nullptr;
};
