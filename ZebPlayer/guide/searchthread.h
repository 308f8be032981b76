#pragma once
// The EPG search worker behind the SEARCH page. One text is searched as a channel name, a genre and
// a programme title, or, when it looks like a clock time ("20:15", "8:5"), as the programmes that
// start or end then. The found channels and their programmes go into the page's result list; then
// SearchFinishedSig reports the text.
//
// Runs on the page's worker thread. The result list has no lock: the page hands it over with the
// search and touches it again only after SearchFinishedSig. The stop flag is shared with the page,
// which sets it before it waits for the thread: the worker then ends its search between two queries
// or within its retry waits. The EPG queries open a database connection each.

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "channel.h"
#include "epg.h"
#include "playlistdatabase.h"

typedef ChannelsItem *pChannelsItem;

// One channel of a search result: its key (only the three identifiers set), its channel record
// (name and logo file name) and its programmes. Records and their texts are KS_Malloc blocks.
struct SearchListItemInfo {
    dvb_service_t service;
    ChannelsItem *channel;
    QList<ChannelsItem *> *programmes;
};
typedef SearchListItemInfo *pSearchListItemInfo_t;
using SearchResultList = QList<pSearchListItemInfo_t>;

Q_DECLARE_METATYPE(SearchResultList *)
Q_DECLARE_METATYPE(pChannelsItem)

namespace search {

// The longest value sent for a service name and for a title or genre, in bytes.
constexpr int kNameBytes = 31;
constexpr int kTextBytes = 255;

// The UTF-8 bytes of the text, cut at a character boundary to at most maxBytes.
QByteArray Utf8Cut(const QString &text, int maxBytes);
// The forms in which the store may hold the text, each at most maxBytes and cut between characters:
// UTF-8, the default table (ISO/IEC 6937) and Latin-1 (the one-byte tables of Western Europe), each
// form once and the last two only where the text has them.
QList<QByteArray> StoredForms(const QString &text, int maxBytes);
// Whether the bytes hold the needle, ASCII letters in any case (as the database's LIKE compares).
bool HoldsText(const char *bytes, int length, const QByteArray &needle);
// Whether the text is a clock time to search for ("20:15", "8:5", "007"; also "123", which no
// programme matches).
bool LooksLikeTime(const QString &text);
// Frees every entry of the list with its records and empties it; the list itself stays.
void ClearResultList(SearchResultList *list);
// Frees one entry with its records.
void FreeEntry(pSearchListItemInfo_t entry);
// A zeroed KS_Malloc record; null when memory is out.
ChannelsItem *NewRecord();
// Frees the record's texts, then the record.
void FreeRecord(ChannelsItem *record);
// A KS_Malloc copy of the bytes, NUL-terminated; null when memory is out.
char *CopyText(const char *bytes, int length);

}  // namespace search

class SearchThread : public QObject {
    Q_OBJECT

public:
    using Stop = std::shared_ptr<std::atomic<bool>>;
    // How long the per-service query waits after a failed attempt, and the step in which it looks
    // at the stop flag meanwhile.
    static constexpr int kRetryWaitMs = 1000;
    static constexpr int kStopPollMs = 20;
    static constexpr int kAttempts = 3;

    explicit SearchThread(Stop stop = std::make_shared<std::atomic<bool>>(false));
    ~SearchThread() override;

signals:
    void SearchFinishedSig(QString SearchStr);

public slots:
    void Search(QString str, SearchResultList *ResultList);

private:
    friend class TestSearchThread;

    void DispatchSearch(const QString &text);
    void ClearResults();
    void SearchServicesByName(const QString &text);
    void SearchEventsByGenre(const QString &text);
    void SearchEventsByName(const QString &text);
    // One stored form of the text; false when the search was stopped.
    bool SearchServicesByName(const QByteArray &value);
    bool SearchEventsByName(const QByteArray &value);
    void SearchEventsByTime(const QString &text);
    void FillServiceEvents();
    void FillChannelName(pSearchListItemInfo_t entry);
    int FindEntry(const SearchResultList *list, u16 originalNetworkId, u16 transportStreamId, u16 serviceId) const;
    // The index of a programme of the entry in the same time slot (start and end clock), -1 for none.
    int IsProgramListed(int entryIndex, const ChannelsItem *programme) const;
    const char *LogoFileForName(const char *name);

    // The entry with the key, appended when there is none; -1 when memory is out.
    int EntryFor(u16 originalNetworkId, u16 transportStreamId, u16 serviceId);
    // Adds a programme to the entry unless its time slot is listed; the title may be null.
    bool AddProgramme(int entryIndex, qint64 start, qint32 duration, const char *title, int titleLength);
    void SetChannelLogo(ChannelsItem *channel);

    // Runs a query up to kAttempts times while it fails (neither rows nor "no row"); waits between
    // attempts when asked. False when stopped.
    bool Attempt(const std::function<int()> &query, bool waitAfterFailure);
    bool Stopped() const { return m_stop->load(); }
    // Sleeps up to ms, returning early (false) when stopped.
    bool Sleep(int ms) const;

    SearchResultList *m_resultList = nullptr;
    QByteArray m_logoBuffer;
    Stop m_stop;
};
