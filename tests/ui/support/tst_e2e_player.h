#pragma once
// What the whole-player tests on the virtual stick share: the middleware and the playback engine
// started over the stick serving a folder, paced by the PCR, after the views registered their
// callbacks. Built with ZEB_WITH_PLAYBACK_ENGINE.

#include <QDir>
#include <QString>

#include <string>

#include "epg_db.h"
#include "middleware_start.h"
#include "ui_event_log.h"
#include "vstick_control.h"
#include "zeb_uitest.h"

namespace zeb::uitest {

// The event log's mark from which the stick's ready event is to come; -1 when the start failed.
inline long startPlayerOnStick(const std::string &folder, unsigned fastRate) {
    zeb::test::UiEventLog &log = zeb::test::UiEventLog::instance();
    if (vstick_configure(folder.c_str()) != 0) return -1;
    vstick_set_reset_absence_ms(100);
    vstick_set_pacing(VSTICK_PACE_PCR, fastRate);
    // The middleware keeps both texts for the process.
    static const std::string data = homePath().toStdString() + "/middleware/";
    static const std::string database = data + "SqliteDateBase/";
    if (!QDir().mkpath(QString::fromStdString(database))) return -1;
    DB_SetDatabaseFilePath(database.c_str());
    const size_t from = log.mark();
    // The video view has registered the render callback; the start only reports a system version.
    static const zeb::test::EngineStart engine{};
    if (!zeb::test::startMiddleware(data.c_str(), nullptr, &engine)) return -1;
    return static_cast<long>(from);
}

}  // namespace zeb::uitest
