#pragma once
// What the whole-window cases on the demo set share: the demo set's services as its network
// description lists them, and the middleware's reports (scan progress, decoder starts) as a cell of
// the event table that no module of the program uses receives them.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <cstring>
#include <mutex>
#include <vector>

#include "decoder_es_info.h"
#include "dvbtext.h"
#include "mw_event.h"
#include "search.h"

namespace zeb::uitest {

struct DemoService {
    unsigned id = 0;
    QString name;
    unsigned type = 0;
    unsigned videoPid = 0;      // 0: none
    QList<unsigned> audioPids;  // in the description's order
    QStringList audioLanguages;
};

// The services of the description at `path` (tools/tsgen's networks/demo.ini), in its order.
inline QList<DemoService> demoServices(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QList<DemoService> services;
    const auto number = [](const QString &text) { return text.toUInt(nullptr, 0); };
    const auto pidOf = [&](const QString &line) {
        const int at = line.indexOf(QLatin1String("pid="));
        return at < 0 ? 0u : number(line.mid(at + 4).section(QLatin1Char(' '), 0, 0));
    };
    bool inService = false;
    for (const QString &raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inService = line.startsWith(QLatin1String("[service"));
            if (inService) {
                services.append(DemoService{});
                services.last().id = number(line.mid(9).chopped(1).trimmed());
            }
            continue;
        }
        if (!inService) continue;
        const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
        const QString value = line.section(QLatin1Char('='), 1).trimmed();
        DemoService &service = services.last();
        if (key == QLatin1String("name")) service.name = value;
        if (key == QLatin1String("type")) service.type = number(value);
        if (key == QLatin1String("video")) service.videoPid = pidOf(line);
        if (key == QLatin1String("audio")) {
            service.audioPids.append(pidOf(line));
            const int at = line.indexOf(QLatin1String("lang="));
            service.audioLanguages.append(at < 0 ? QString() : line.mid(at + 5, 3));
        }
    }
    return services;
}

// Names the player lists: all but those holding "Internet".
inline QStringList visibleDemoNames(const QList<DemoService> &services) {
    QStringList names;
    for (const DemoService &service : services) {
        if (!service.name.contains(QLatin1String("Internet"))) names << service.name;
    }
    return names;
}

// The TV services (types 0x01, 0x16, 0x19, 0x1F).
inline QStringList demoTvNames(const QList<DemoService> &services) {
    QStringList names;
    for (const DemoService &service : services) {
        if (service.type == 0x01 || service.type == 0x16 || service.type == 0x19 || service.type == 0x1F)
            names << service.name;
    }
    return names;
}

inline const DemoService *demoService(const QList<DemoService> &services, unsigned id) {
    for (const DemoService &service : services) {
        if (service.id == id) return &service;
    }
    return nullptr;
}

// A name slot of a scan report as the wizard reads it: up to its last non-zero byte.
inline QString reportName(const char *slot) {
    int length = SEARCH_NAME_SIZE;
    while (length > 0 && slot[length - 1] == 0) --length;
    return DvbStringToQString(slot, length);
}

// The reports of the middleware seen from the observer cell, from attach() on.
class MiddlewareReports {
public:
    static constexpr u32 kObserverModule = EVENT_MAX_MODULES - 1;

    static void attach() {
        for (u32 event : {u32(EVENT_SEARCH_PROGRESS), u32(EVENT_SEARCH_END), u32(EVENT_SET_DECODER_PLAY_START),
                          u32(EVENT_SET_DECODER_PLAY_STOP)})
            EVENT_RegisterNotifyCallback(&observe, nullptr, kObserverModule, event);
    }

    // The TV names of every progress report, one list a report, in the order sent.
    static QList<QStringList> tvNames() {
        std::lock_guard<std::mutex> hold(lock());
        return state().tvNames;
    }
    // Every scan report in order: "<percent>%:<TV count>@<kHz>", "end" for the end report.
    static QStringList trail() {
        std::lock_guard<std::mutex> hold(lock());
        return state().trail;
    }
    // Whether the scan's last report (100 %) or its end report came.
    static bool scanOver() {
        std::lock_guard<std::mutex> hold(lock());
        return state().searchEnds > 0 || state().lastPercent == 100;
    }
    static int decoderStops() {
        std::lock_guard<std::mutex> hold(lock());
        return state().decoderStops;
    }
    static int searchEnds() {
        std::lock_guard<std::mutex> hold(lock());
        return state().searchEnds;
    }
    static int progressReports() {
        std::lock_guard<std::mutex> hold(lock());
        return state().tvNames.size();
    }
    static std::vector<DecoderEsInfo_t> decoderStarts() {
        std::lock_guard<std::mutex> hold(lock());
        return state().decoderStarts;
    }

    // The first decoder start for the service from start number `from` on, waiting up to
    // `timeoutMs` with the event loop turning; false when none came.
    static bool waitForStart(unsigned serviceId, size_t from, int timeoutMs, DecoderEsInfo_t *out) {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            const std::vector<DecoderEsInfo_t> starts = decoderStarts();
            for (size_t i = from; i < starts.size(); ++i) {
                if (starts[i].serviceId == serviceId) {
                    *out = starts[i];
                    return true;
                }
            }
            if (timer.elapsed() > timeoutMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
    }

    // The PIDs of a decoder start.
    static QList<unsigned> pids(const DecoderEsInfo_t &set) {
        QList<unsigned> out;
        for (int i = 0; i < set.count && i < DECODER_ES_MAX; ++i) out << unsigned(set.entries[i].pid);
        return out;
    }

private:
    struct State {
        QList<QStringList> tvNames;
        int searchEnds = 0;
        int lastPercent = -1;
        int decoderStops = 0;
        QStringList trail;
        std::vector<DecoderEsInfo_t> decoderStarts;
    };
    static std::mutex &lock() {
        static std::mutex m;
        return m;
    }
    static State &state() {
        static State s;
        return s;
    }

    static void observe(u32, u32 event, void *, const void *data, u32 length) {
        std::lock_guard<std::mutex> hold(lock());
        if (event == EVENT_SEARCH_PROGRESS && data && length >= sizeof(SearchProgressInfo_t)) {
            const auto *info = static_cast<const SearchProgressInfo_t *>(data);
            QStringList names;
            for (int i = 0; i < info->m_wTvCount && i < SEARCH_MAX_NAMES; ++i) names << reportName(info->m_pbTvNames[i]);
            state().tvNames.append(names);
            state().lastPercent = info->m_bPercent;
            state().trail << QStringLiteral("%1%:%2@%3").arg(info->m_bPercent).arg(info->m_wTvCount).arg(info->m_dwFrqn);
        } else if (event == EVENT_SEARCH_END) {
            ++state().searchEnds;
            state().trail << QStringLiteral("end");
        } else if (event == EVENT_SET_DECODER_PLAY_STOP) {
            ++state().decoderStops;
        } else if (event == EVENT_SET_DECODER_PLAY_START && data && length >= sizeof(DecoderEsInfo_t)) {
            DecoderEsInfo_t set;
            std::memcpy(&set, data, sizeof set);
            state().decoderStarts.push_back(set);
        }
    }
};

}  // namespace zeb::uitest
