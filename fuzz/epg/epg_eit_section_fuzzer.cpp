// EIT sections as received: the section reader must not read past them, and whatever it returns
// must keep to the record limits the tables are written with.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "epg_eit_section.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    zeb::epg::EitSection section;
    if (!zeb::epg::decodeEitSection(data, size, {3600}, section)) return 0;
    for (const zeb::epg::EitEvent &event : section.events) {
        if (event.shortEvents.size() > zeb::epg::kMaxShortEvents ||
            event.extendedEvents.size() > zeb::epg::kMaxExtendedEvents ||
            event.contents.size() > zeb::epg::kMaxContents) {
            std::abort();
        }
        for (const zeb::epg::ShortEvent &s : event.shortEvents) {
            if (s.name.size() > zeb::epg::kShortTextLimit || s.text.size() > zeb::epg::kShortTextLimit) std::abort();
        }
        for (const zeb::epg::ExtendedEvent &x : event.extendedEvents) {
            if (x.text.size() > zeb::epg::kExtendedTextLimit) std::abort();
        }
    }
    return 0;
}
