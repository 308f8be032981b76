#pragma once
// LATM/LOAS to ADTS: the entry point the audio output uses to hand AAC from DVB services to an ADTS
// parser. Not for concurrent use: one converter serves every call (the feeder thread's).

#include "ks_types.h"

// The output buffer every caller hands over.
constexpr i32 kLatm2AdtsOutputBytes = 8192;

// Latm2Adts results besides the output length.
enum : int {
    LATM2ADTS_NO_FRAME = 0,     // no whole LOAS frame in the data
    LATM2ADTS_NO_PAYLOAD = -1,  // whole frames, but none with a payload ADTS can carry (no configuration
                                // yet, an unusable one, an empty or broken frame, or more than 8184 bytes)
};

// Converts the whole LOAS frames at the start of data (garbage before a frame is passed over) into
// ADTS frames, one per subframe, one after the other in output (kLatm2AdtsOutputBytes). Returns the
// output length, or one of the results above; outputLength gets the output length. When consumed is
// given it gets the bytes of data dealt with: the caller goes on from there, as the output stops
// before a frame that no longer fits and a partial frame at the end is left for more data. (Only
// when the subframes of a single frame need more than the whole output are the last ones dropped,
// from the first that no longer fits.)
int Latm2Adts(const u8 *data, i32 length, u8 *output, i32 *outputLength, i32 *consumed = nullptr);
