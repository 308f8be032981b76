#pragma once
// The program's programme database as the sqlite3 program reads it, for the whole-window tests that
// compare what a view shows with what the collection stored: a service's present and following
// events, the running one at a time, and an event's description.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>

#include "dvbtext.h"
#include "epg_db.h"
#include "zebplayermanager.h"

namespace zeb::uitest::programmes {

// A service's key columns.
struct Key {
    int onid = 0, tsid = 0, sid = 0;
};

struct StoredEvent {
    qint64 start = 0;
    qint64 duration = 0;
    QString title;
};

inline QString databaseFile() {
    return ZebPlayerManager::GetInstance()->GetDataPath() + QStringLiteral("SqliteDateBase/") +
           QStringLiteral(DB_FILE_NAME);
}

// Rows of the sqlite3 program's answer in the order it returns them, fields split at '|'; none when
// it failed.
inline QList<QList<QByteArray>> sqliteRows(const QString &sql) {
    QProcess cli;
    cli.start(QStringLiteral("sqlite3"), {QStringLiteral("-cmd"), QStringLiteral(".timeout 5000"),
                                          QStringLiteral("-separator"), QStringLiteral("|"), databaseFile(), sql});
    QList<QList<QByteArray>> rows;
    if (!cli.waitForFinished(10000) || cli.exitCode() != 0) return rows;
    for (const QByteArray &line : cli.readAllStandardOutput().split('\n')) {
        if (!line.trimmed().isEmpty()) rows << line.trimmed().split('|');
    }
    return rows;
}

inline QString serviceWhere(const Key &key) {
    return QStringLiteral("original_network_id = '%1' AND tansport_stream_id = '%2' AND service_id = '%3'")
        .arg(key.onid)
        .arg(key.tsid)
        .arg(key.sid);
}

// A text column read as hex(...), decoded as broadcast text.
inline QString dvbText(const QByteArray &hex) {
    const QByteArray bytes = QByteArray::fromHex(hex);
    return DvbStringToQString(bytes.constData(), bytes.size());
}

// The refresher's query of a service's present/following short events.
inline QList<StoredEvent> storedEvents(const Key &key) {
    QList<StoredEvent> events;
    for (const QList<QByteArray> &f : sqliteRows(QStringLiteral("SELECT start_time, duration, hex(event_name) FROM "
                                                                 "eit_pf_short_event_table WHERE %1;")
                                                      .arg(serviceWhere(key)))) {
        if (f.size() == 3) events.push_back({f.at(0).toLongLong(), f.at(1).toLongLong(), dvbText(f.at(2))});
    }
    return events;
}

// The first description stored for the service's event starting then; empty when there is none.
inline QString storedDescription(const Key &key, qint64 start) {
    for (const QList<QByteArray> &f :
         sqliteRows(QStringLiteral("SELECT hex(extended_event_text_char) FROM eit_pf_extented_event_table WHERE %1 "
                                   "AND start_time = '%2';")
                        .arg(serviceWhere(key))
                        .arg(start))) {
        if (!f.isEmpty() && !f.at(0).isEmpty()) return dvbText(f.at(0));
    }
    return {};
}

// The first row running at `now` (start < now < end), as the refresher takes it.
inline const StoredEvent *runningAt(const QList<StoredEvent> &events, qint64 now) {
    for (const StoredEvent &event : events) {
        if (event.start < now && now < event.start + event.duration) return &event;
    }
    return nullptr;
}

}  // namespace zeb::uitest::programmes
