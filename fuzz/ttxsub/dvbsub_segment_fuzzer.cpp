// Arbitrary DVB subtitle PES packets through the segment walk, the segment processors and the
// export of every display set as PNG pictures. The input is the composition and ancillary page ids
// (two bytes each), then PES packets one after the other, each as long as its PES_packet_length
// says (the last one as long as what is left), all decoded by one decoder so later packets meet the
// state earlier ones built.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "st_dvbsub.h"
#include "st_frame.h"
#include "st_png.h"

namespace {

class PngSink : public zeb::dvbsub::DisplaySetSink {
public:
    void begin(const zeb::dvbsub::DisplaySet &) override {}
    void region(const zeb::dvbsub::RegionPicture &p) override {
        const ST_PngRequest_T request{p.width, p.height, 8, p.codes, p.palette};
        u8 *image = nullptr;
        u64 size = 0;
        if (module_exchangeDataToPngPic(&request, &image, &size) == 0) module_MemoryFree(image);
    }
    void end() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool registered = (ST_RegisterOsDrivers(), true);
    (void)registered;
    if (size < 4) return 0;
    const u16 composition = static_cast<u16>(data[0] << 8 | data[1]);
    const u16 ancillary = static_cast<u16>(data[2] << 8 | data[3]);
    PngSink sink;
    zeb::dvbsub::Decoder decoder(&sink);
    size_t at = 4;
    while (at < size) {
        size_t length = size - at;
        if (length >= 6) length = std::min(length, (size_t{data[at + 4]} << 8 | data[at + 5]) + 6);
        decoder.pes(data + at, length, composition, ancillary);
        at += length;
    }
    return 0;
}
