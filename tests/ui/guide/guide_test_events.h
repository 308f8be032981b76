#pragma once
// What the guide's tests share: EpgEventItem values whose texts live in the holder, a clock set to
// a fixed day, the program's style sheet, and schedule rows written straight into the programme
// database.

#include <sqlite3.h>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <deque>

#include "dt_clock.h"
#include "epg_time.h"
#include "epgprogramslistdatabase.h"
#include "settings.h"
#include "zebplayermanager.h"

namespace zeb::uitest {

// Owns the texts and records it hands out; the columns copy what they show.
class EventHolder {
public:
    // A programme of `title` (DVB text) from start to start + duration, its start text from start.
    EpgEventItem *make(const QByteArray &title, qint64 start, qint32 duration) {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        EPG_TransTimestampToDateTime(static_cast<u64>(start), &year, &month, &day, &hour, &minute, &second);
        texts_.push_back(title);
        char *name = texts_.back().data();
        texts_.push_back(QString::asprintf("%02d:%02d", hour, minute).toLatin1());
        char *startText = texts_.back().data();
        events_.push_back(EpgEventItem{name, startText, start, start + duration, duration});
        return &events_.back();
    }

private:
    std::deque<QByteArray> texts_;
    std::deque<EpgEventItem> events_;
};

// The host clock at 2026-12-13 20:mm:ss local time; returns it.
inline qint64 setGuideClock(int minute = 0, int second = 0) {
    const KS_WallTime_t wall{2026, 12, 13, 0, 20, minute, second};
    dt_set_local_time(&wall);
    return static_cast<qint64>(EPG_GetCurrentTimeStamp());
}

// The style sheet the program applies at start.
inline void applyProgramStyleSheet() {
    ZebPlayerManager *manager = ZebPlayerManager::GetInstance();
    qApp->setStyleSheet(manager->GetColorStyle() + manager->GetFontStyle() + manager->GetIconStyle() +
                        manager->GetLayoutStyle());
}

// The guide's own rules of the skin: the block from "/* The TV guide's" to the next comment, of the
// layout sheet and of the colour sheet. The tests colour the rest themselves, so that only these
// rules shape their goldens.
inline QString guideRules() {
    QString rules;
    for (const char *sheetName : {"layoutStyle.qss", "colorStyle.qss"}) {
        QFile file(ZebPlayerManager::GetInstance()->GetSkinPath() + QLatin1String(sheetName));
        if (!file.open(QIODevice::ReadOnly)) return QString();
        const QString sheet = QString::fromUtf8(file.readAll());
        const int start = sheet.indexOf(QStringLiteral("/* The TV guide's"));
        if (start < 0) return QString();
        const int next = sheet.indexOf(QStringLiteral("/*"), sheet.indexOf(QStringLiteral("*/"), start));
        rules += sheet.mid(start, next < 0 ? -1 : next - start);
    }
    return rules;
}

// Writes schedule events as the EIT collection stores them: a row of "eit_Schedule_table" and one of
// "eit_Schedule_short_event_table" each, over one connection of its own. Empty when the statement
// ran, else SQLite's message.
class ScheduleWriter {
public:
    explicit ScheduleWriter(const QString &databaseFile) : file_(databaseFile.toUtf8()) {}
    ~ScheduleWriter() { sqlite3_close(db_); }
    ScheduleWriter(const ScheduleWriter &) = delete;
    ScheduleWriter &operator=(const ScheduleWriter &) = delete;

    QString exec(const QString &sql) {
        if (!db_) {
            if (sqlite3_open(file_.constData(), &db_) != SQLITE_OK) {
                sqlite3_close(db_);
                db_ = nullptr;
                return QStringLiteral("cannot open ") + QString::fromUtf8(file_);
            }
            sqlite3_busy_timeout(db_, 5000);
        }
        char *error = nullptr;
        const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error);
        const QString message = rc == SQLITE_OK ? QString() : sql + QStringLiteral(": ") + QString::fromUtf8(error);
        sqlite3_free(error);
        return message;
    }

    // An event of the service, its title DVB text; event id 0 takes the next.
    QString add(int onid, int tsid, int sid, qint64 start, int duration, const QByteArray &title, int eventId = 0) {
        const int id = eventId ? eventId : nextEventId_++;
        const QString key = QStringLiteral("'%1','%2','%3','%4','%5','%6'")
                                .arg(tsid)
                                .arg(onid)
                                .arg(sid)
                                .arg(id)
                                .arg(start)
                                .arg(duration);
        const QString quoted = QString::fromUtf8(title).replace(QLatin1Char('\''), QStringLiteral("''"));
        QString failed = exec(QStringLiteral("INSERT INTO eit_Schedule_table (tansport_stream_id, original_network_id, "
                                             "service_id, event_id, start_time, duration) VALUES (%1)")
                                  .arg(key));
        if (!failed.isEmpty()) return failed;
        return exec(QStringLiteral("INSERT INTO eit_Schedule_short_event_table (tansport_stream_id, original_network_id, "
                                   "service_id, event_id, start_time, duration, ISO_639_language_code, event_name) "
                                   "VALUES (%1, 'deu', '%2')")
                        .arg(key, quoted));
    }

    QString clear() {
        const QString failed = exec(QStringLiteral("DELETE FROM eit_Schedule_table"));
        return failed.isEmpty() ? exec(QStringLiteral("DELETE FROM eit_Schedule_short_event_table")) : failed;
    }

private:
    QByteArray file_;
    sqlite3 *db_ = nullptr;
    int nextEventId_ = 1;
};

}  // namespace zeb::uitest
