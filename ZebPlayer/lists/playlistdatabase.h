#pragma once
// The play-list models: ordered lists of play-list entries (a middleware service record joined
// with the channel's display data). Four process-wide lists: the shown list, all services of the
// last scan or loaded list, the user's custom list and the services the user removed. Every entry
// is owned by exactly one of the all-services, custom and deleted lists and released only by
// DeleteNodeAndContent; the shown list borrows. The models have no lock: g_PlayListMutex (not
// recursive) is held by whoever edits the lists or the entries' programme data.

#include <QList>
#include <QObject>

#include <mutex>

#include "channel.h"

// Display data of one channel. Each text is null, SharedEmptyText() or its own KS_Malloc buffer.
struct ChannelsItem {
    qint64 lcnData;
    char *logPicData;    // UTF-8 logo file name
    char *channelsName;  // DVB text with its table byte
    char *eventName;     // DVB text of the programme running now
    char *startTimeChr;  // "%02d:%02d"
    char *endTimeChr;
    qint64 progress;  // percent of the running programme that has passed
    qint64 eventStart;
    qint64 eventEnd;
    qint32 duration;
};

struct PlaylistItemInfo {
    service_info_t *pServiceInfo;
    ChannelsItem *pChannelsItem;
};
typedef PlaylistItemInfo *pPlaylistItemInfo_t;

// The one empty text that entries share; never freed.
char *SharedEmptyText();

// The play-list mutex: not recursive, with the calls of a QMutex the code needs. Over std::mutex,
// whose lock ThreadSanitizer sees; QMutex locks through futexes inside Qt, which is not
// instrumented. Scopes take it with std::lock_guard or std::unique_lock.
class PlayListMutex {
public:
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    bool tryLock() { return m_mutex.try_lock(); }

private:
    std::mutex m_mutex;
};

extern PlayListMutex g_PlayListMutex;

class PlayListDataBase : public QObject {
    Q_OBJECT

public:
    explicit PlayListDataBase(QObject *parent = nullptr);
    // Drops the pointers; releases no entry.
    ~PlayListDataBase() override;

    // Same service: equal service id, original network id and frequency.
    bool IsNodeExist(pPlaylistItemInfo_t item) const;
    int GetNodeIndex(pPlaylistItemInfo_t item) const;
    // 1: built-in default order; 0: LCN order; anything else leaves the list as it is.
    void SortNodes(int mode);
    QList<PlaylistItemInfo *> *GetNodeList();

    static void FreeNode(pPlaylistItemInfo_t item);
    static void SortNodesByDefaultOrder(const QList<PlaylistItemInfo *> &source, QList<PlaylistItemInfo *> &output);
    static void SortNodesByLcn(const QList<PlaylistItemInfo *> &source, QList<PlaylistItemInfo *> &output);

    static void CreatePlayLists();
    static PlayListDataBase *GetCurrentPlayList();
    static PlayListDataBase *GetAllServicePlayList();
    static PlayListDataBase *GetCustomPlayList();
    static PlayListDataBase *GetDeletePlayList();
    static void DestroyPlayLists();

public slots:
    void AddNode(pPlaylistItemInfo_t item);
    void AddNodes(QList<PlaylistItemInfo *> nodes);
    // Index 0 or less inserts at the front, at or past the count appends.
    void InsertNode(int Index, pPlaylistItemInfo_t item);
    // Releases the entry and its parts; an index outside the list does nothing.
    void DeleteNodeAndContent(int Index);
    void DeleteNode(int Index);
    void MoveNode(int oriIndex, int endIndex);
    void ClearNode();
    int GetCount();
    // Null for an index outside the list.
    pPlaylistItemInfo_t GetItemInfo(int index);

private:
    QList<PlaylistItemInfo *> m_nodes;
};
