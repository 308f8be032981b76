#pragma once
// The programme guide of a service: a plan made from the service id and the calendar day alone, so
// every start time sees the same events at the same times (re-anchoring keeps event ids and
// versions valid).

#include "network_description.h"
#include "si/bytes.h"
#include "si/dvb_time.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zeb::tsgen {

struct Programme {
    const char *titleDeu;
    const char *titleEng;
    uint8_t content;  // content_nibble_level_1 << 4 | level_2
    const char *summaryDeu;
    const char *summaryEng;
};

struct PlannedEvent {
    uint16_t eventId;
    UtcSeconds start;
    uint32_t durationSeconds;
    const Programme *programme;
    int episode;
};

// Events of the service that overlap [from, to), in time order.
std::vector<PlannedEvent> planEvents(const ServiceSpec &service, UtcSeconds from, UtcSeconds to);

// The event running at t and the one after it.
struct PresentFollowing {
    PlannedEvent present;
    PlannedEvent following;
};
PresentFollowing presentFollowing(const ServiceSpec &service, UtcSeconds t);

// The texts of an event in a language of the service's guide ("deu" or "eng").
std::string eventTitle(const PlannedEvent &event, const std::string &language);
std::string eventSummary(const PlannedEvent &event, const std::string &language);
std::string eventDetails(const PlannedEvent &event, const std::string &language);

// Short event, extended event and content descriptors of an event.
std::vector<Bytes> eventDescriptors(const ServiceSpec &service, const PlannedEvent &event);

}  // namespace zeb::tsgen
