#pragma once
// Keeps the programme part of every entry of the shown play list (title, span, progress of the
// event running now) up to date from the programme database, on its own thread, on request. Polls
// for requests every second; a pass holds g_PlayListMutex for one entry at a time, so the main
// thread never waits for more than one query.

#include <QSet>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <string>

#include "playlistdatabase.h"

class RefreshEpgDateThread : public QThread {
    Q_OBJECT

public:
    explicit RefreshEpgDateThread(QObject *parent = nullptr);
    ~RefreshEpgDateThread() override;

    // (0, 0, 0): a pass over the entries whose event ended or that have none. Another triple is
    // also kept until the next pass starts, which queries that service whatever it shows.
    void RequestUpdateEpgInfo(int original_network_id, int transport_stream_id, int service_id);
    void SetStop(bool stop);
    // Main thread only, at start and after each change of the on-screen language: the thread
    // itself never translates.
    void RetranslateTexts();

    // One pass; `services` holds the named services' keys (ServiceKey).
    void UpdateEpgInfo(const QSet<quint64> &services);
    // One entry; the caller holds g_PlayListMutex.
    void UpdateChannelEpgInfo(const service_info_t *service, ChannelsItem *item);

    static quint64 ServiceKey(int original_network_id, int transport_stream_id, int service_id);

signals:
    void UpdateEpgInfoSucceed();

protected:
    void run() override;

private:
    friend class TestRefreshEpgDateThread;

    // "no information" as DVB text: 0x15 and UTF-8. A deep copy: Qt's shared buffers count their
    // owners in Qt's own code, which ThreadSanitizer does not see.
    std::string NoInformationText();
    bool Stopping();

    // Guards every member below; never held together with g_PlayListMutex. A standard mutex, so
    // ThreadSanitizer sees it (Debian's Qt is not instrumented).
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_request = false;
    bool m_stop = false;
    QSet<quint64> m_services;
    std::string m_noInformation;
};
