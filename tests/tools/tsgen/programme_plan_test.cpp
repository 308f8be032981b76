// The programme plan: a gapless guide that depends on the calendar alone.

#include "programme_plan.h"

#include <gtest/gtest.h>

#include <set>

namespace zeb::tsgen {
namespace {

// Checks that planned events tile the requested time exactly and that the plan does not depend on
// the window asked for. Services are built with just an id and a genre, the rest staying at its
// defaults. Each test plans events from such a service and compares them with their neighbours,
// with a wider plan or with another service's plan; the last one turns them into descriptors for
// several character tables.
ServiceSpec serviceWith(const std::string &genre, uint16_t id) {
    ServiceSpec s;
    s.serviceId = id;
    s.epgGenre = genre;
    return s;
}

TEST(ProgrammePlan, EightDaysWithoutGapsOrRepeatedIds) {
    const UtcSeconds midnight = parseUtcTime("2026-03-29T00:00:00Z");
    for (const char *genre : {"news", "sport", "movies", "kids", "music", "mixed"}) {
        const ServiceSpec s = serviceWith(genre, 0x101);
        const std::vector<PlannedEvent> events = planEvents(s, midnight, midnight + 8 * kSecondsPerDay);
        // front() and back() below need at least one event.
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front().start, midnight) << genre;
        std::set<uint16_t> ids;
        for (size_t i = 0; i < events.size(); ++i) {
            EXPECT_TRUE(ids.insert(events[i].eventId).second) << genre << " event id " << events[i].eventId;
            // An event of zero length would still pass the check for gaps.
            EXPECT_GT(events[i].durationSeconds, 0u);
            if (i + 1 < events.size()) {
                // Equality rules out overlaps as well as gaps. The last event has no successor, so
                // its end is compared with the end of the window after the loop.
                EXPECT_EQ(events[i].start + events[i].durationSeconds, events[i + 1].start) << genre;
            }
        }
        EXPECT_EQ(events.back().start + events.back().durationSeconds, midnight + 8 * kSecondsPerDay) << genre;
    }
}

TEST(ProgrammePlan, SameEventsWhateverTheAnchor) {
    const ServiceSpec s = serviceWith("mixed", 0x202);
    const UtcSeconds day = parseUtcTime("2026-06-01T00:00:00Z");
    const std::vector<PlannedEvent> whole = planEvents(s, day, day + kSecondsPerDay);
    // An event crossing 18:00 or 20:00 must come back uncut, because its start and duration are
    // compared with the plan for the whole day.
    const std::vector<PlannedEvent> evening = planEvents(s, day + 18 * 3600, day + 20 * 3600);
    ASSERT_FALSE(evening.empty());
    for (const PlannedEvent &e : evening) {
        bool found = false;
        for (const PlannedEvent &w : whole) found |= w.eventId == e.eventId && w.start == e.start && w.durationSeconds == e.durationSeconds;
        EXPECT_TRUE(found) << e.eventId;
    }
    // 19:00:17 must lie in the half-open span of the present event: a start equal to it would
    // count, an end equal to it would not.
    const PresentFollowing pf = presentFollowing(s, day + 19 * 3600 + 17);
    EXPECT_LE(pf.present.start, day + 19 * 3600 + 17);
    EXPECT_GT(pf.present.start + pf.present.durationSeconds, day + 19 * 3600 + 17);
    EXPECT_EQ(pf.following.start, pf.present.start + pf.present.durationSeconds);
    // Another service gets another plan.
    const std::vector<PlannedEvent> other = planEvents(serviceWith("mixed", 0x203), day, day + kSecondsPerDay);
    // Different sizes already settle it and keep the loop from running, so other[i] is never read
    // past its end.
    bool differs = other.size() != whole.size();
    for (size_t i = 0; !differs && i < whole.size(); ++i)
        differs = other[i].programme != whole[i].programme || other[i].durationSeconds != whole[i].durationSeconds;
    EXPECT_TRUE(differs);
}

TEST(ProgrammePlan, TextsFitEveryCharacterTable) {
    const UtcSeconds day = parseUtcTime("2026-03-29T00:00:00Z");
    for (const char *coding : {"default", "iso-8859-1", "iso-8859-2", "iso-8859-9", "iso-8859-15", "utf-8"}) {
        ServiceSpec s = serviceWith("mixed", 0x101);
        s.epgCoding = parseTextCoding(coding);
        for (const PlannedEvent &e : planEvents(s, day, day + 2 * kSecondsPerDay)) {
            const std::vector<Bytes> d = eventDescriptors(s, e);
            // Two short events, the extended ones of both languages, the content.
            EXPECT_GE(d.size(), 5u) << coding;
            // The first byte of a descriptor is its tag: 0x4D is a short event, 0x54 the content
            // descriptor.
            EXPECT_EQ(d.front()[0], 0x4D);
            EXPECT_EQ(d.back()[0], 0x54);
        }
    }
}

}  // namespace
}  // namespace zeb::tsgen
