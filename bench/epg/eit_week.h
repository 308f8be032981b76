#pragma once
// A week of EIT for the EPG benchmarks: seven days of schedule sections (short, extended and
// content descriptors) and the present/following sections of 50 services.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "epg.h"
#include "epg_internal.h"
#include "si/descriptors.h"
#include "si/tables.h"

namespace zeb::bench {

using zeb::tsgen::Bytes;
using zeb::tsgen::EitEvent;
namespace desc = zeb::tsgen::desc;

constexpr int kServices = 50;
constexpr int kDays = 7;
constexpr int kOffsetMinutes = 60;
constexpr u32 kDurations[] = {1800, 3600, 5400, 2700};  // a rhythm of programmes, 55 min on average

struct Section {
    u32 kind;
    Bytes bytes;
};

inline std::vector<Section> sectionsOfAWeek(u64 localMidnight) {
    std::vector<Section> out;
    const zeb::tsgen::UtcSeconds midnight = static_cast<zeb::tsgen::UtcSeconds>(localMidnight) - kOffsetMinutes * 60;
    for (int s = 0; s < kServices; ++s) {
        const u16 sid = static_cast<u16>(0x100 + s);
        std::vector<EitEvent> events;
        zeb::tsgen::UtcSeconds t = midnight;
        for (u16 id = 1; t < midnight + kDays * 86400; ++id) {
            const u32 duration = kDurations[id % 4];
            const std::string title = "Sendung " + std::to_string(id) + " auf Kanal " + std::to_string(s);
            EitEvent e{id, t, duration, 0, false,
                       {desc::shortEvent("deu", title, "Eine kurze Beschreibung der Sendung."),
                        desc::content({{static_cast<u8>(0x10 + id % 0x70), 0}})}};
            for (Bytes &d : desc::extendedEvent(
                     "deu", "Ausführlich: " + title + std::string(180, '.') + " Mit Darstellern und Musik.")) {
                e.descriptors.push_back(std::move(d));
            }
            events.push_back(std::move(e));
            t += duration;
        }
        const zeb::tsgen::EitService id{sid, 1, 0x2174, 1, true};
        for (const auto &table : zeb::tsgen::buildEitSchedule(id, midnight, events)) {
            for (const Bytes &section : table) out.push_back({EPG_EIT_SCHEDULE_ACTUAL, section});
        }
        for (const Bytes &section : zeb::tsgen::buildEitPresentFollowing(id, events[0], events[1])) {
            out.push_back({EPG_EIT_PF_ACTUAL, section});
        }
    }
    return out;
}

// Hands every section to EPG_SendCmd, waiting for room instead of letting a full queue drop one,
// and waits until the EIT tasks have written them; the number of waits for room.
inline size_t feed(const std::vector<Section> &sections) {
    size_t waits = 0;
    for (const Section &s : sections) {
        while (EPG_SendCmd(0, s.kind, s.bytes.data(), static_cast<u32>(s.bytes.size())) != 1) {
            ++waits;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    zeb::epg::waitUntilIdle(600000);
    return waits;
}

// A fresh folder "<tmp>/<name>/" for a database, with its trailing separator.
inline std::string tempDirectory(const char *name) {
    char pattern[] = "/tmp/epg-bench-XXXXXX";
    const char *made = mkdtemp(pattern);
    if (!made) return {};
    const std::string folder = std::string(made) + "/" + name + "/";
    mkdir(folder.c_str(), 0700);
    return folder;
}

// Removes the folder made by tempDirectory.
inline void removeTempDirectory(const std::string &folder) {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(folder).parent_path().parent_path(), ignored);
}

}  // namespace zeb::bench
