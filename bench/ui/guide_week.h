#pragma once
// What the guide's benchmarks on the X display share: a temporary home set before the
// QApplication exists, then (GuideWeek) the player's settings and style sheet, the clock at noon on
// 2026-12-13 and a fresh EPG database filled through the EIT collection with the week of
// eit_week.h. The database folder is removed when the GuideWeek goes.

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <string>

#include "dt_clock.h"
#include "eit_week.h"
#include "epg.h"
#include "epg_time.h"
#include "zebplayermanager.h"

namespace zeb::bench {

// HOME and the XDG folders in a temporary folder, so the player's settings start empty.
class TemporaryHome {
public:
    TemporaryHome() {
        qputenv("HOME", QFile::encodeName(dir_.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.path() + QStringLiteral("/data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path() + QStringLiteral("/config")));
    }

private:
    QTemporaryDir dir_;
};

// The program's four style sheets from the built bundle, with its resource paths filled in.
inline QString programStyleSheet(const QString &bundle) {
    const QString contents = bundle + QStringLiteral("/Contents/");
    QString sheet;
    for (const char *name : {"colorStyle.qss", "fontStyle.qss", "iconStyle.qss", "layoutStyle.qss"}) {
        QFile file(contents + QStringLiteral("Resources/skin/") + QLatin1String(name));
        if (file.open(QIODevice::ReadOnly)) {
            sheet += QString::fromUtf8(file.readAll());
        }
    }
    return sheet.replace(QStringLiteral("%1"), contents);
}

class GuideWeek {
public:
    // name: the database folder's name; bundle: the built bundle's folder.
    GuideWeek(const char *name, const QString &bundle) {
        ZebPlayerManager::GetInstance()->Init();
        qApp->setStyleSheet(programStyleSheet(bundle));
        const KS_WallTime_t noon{2026, 12, 13, 0, 12, 0, 0};
        dt_set_local_time(&noon);
        dt_set_local_time_offset(kOffsetMinutes, 1);
        u64 horizon = 0;
        EPG_GetTodayWindow(&midnight_, &horizon);
        // The EPG keeps the path's pointer: the string lives as long as the process.
        static std::string folder;
        folder = tempDirectory(name);
        folder_ = &folder;
        DB_SetDatabaseFilePath(folder.c_str());
        EPG_Init();
        feed(sectionsOfAWeek(midnight_));
    }
    ~GuideWeek() { removeTempDirectory(*folder_); }
    GuideWeek(const GuideWeek &) = delete;
    GuideWeek &operator=(const GuideWeek &) = delete;

    // Local midnight of the first day.
    u64 midnight() const { return midnight_; }

private:
    u64 midnight_ = 0;
    const std::string *folder_ = nullptr;
};

}  // namespace zeb::bench
