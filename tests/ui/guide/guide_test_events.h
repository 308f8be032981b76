#pragma once
// Programme records for the guide's list tests: EpgEventItem values whose texts live in the
// holder, a clock set to a fixed day, and the program's style sheet.

#include <QApplication>
#include <QByteArray>
#include <QList>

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

}  // namespace zeb::uitest
