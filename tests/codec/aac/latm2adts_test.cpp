/*
 * Runs Latm2Adts on frames built by the loas helpers and checks the ADTS frames, the result code
 * and the number of bytes consumed. Nearly all cases go through convert(), which makes one call
 * and splits the output into headers and payloads. Latm2Adts remembers the last StreamMuxConfig
 * between calls, also from one convert() to the next, so a frame built without a configuration
 * depends on what was converted before it. The order of the calls inside a test therefore matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "latm2adts.h"
#include "loas_builder.h"

namespace {

using Bytes = std::vector<u8>;

// headers and payloads run in parallel: entry i of both comes from the same ADTS frame.
struct Conversion {
    int result = 0;
    i32 consumed = 0;
    std::vector<Bytes> headers;
    std::vector<Bytes> payloads;
};

// Runs one call and splits its output into ADTS frames.
Conversion convert(const Bytes &data) {
    Conversion c;
    // The 16 extra bytes are a guard zone, whose first byte is checked after the call.
    Bytes out(kLatm2AdtsOutputBytes + 16, 0xEE);
    // Starts at -1 so that a call which leaves the length unwritten fails the comparison below.
    i32 outputLength = -1;
    c.result = Latm2Adts(data.data(), static_cast<i32>(data.size()), out.data(), &outputLength, &c.consumed);
    EXPECT_EQ(outputLength, c.result > 0 ? c.result : 0);
    EXPECT_EQ(out[kLatm2AdtsOutputBytes], 0xEE) << "nothing written past the output buffer";
    for (i32 at = 0; at < outputLength;) {
        const i32 length = loas::adtsLength(&out[at]);
        // 7 header bytes and at least one of payload. EXPECT_GE does not stop the test, so the
        // check after it has to leave the loop: a length of 0 would never advance.
        EXPECT_GE(length, 8);
        if (length < 8 || at + length > outputLength) {
            ADD_FAILURE() << "bad ADTS frame length " << length << " at " << at;
            break;
        }
        c.headers.emplace_back(out.begin() + at, out.begin() + at + 7);
        c.payloads.emplace_back(out.begin() + at + 7, out.begin() + at + length);
        at += length;
    }
    return c;
}

TEST(Latm2Adts, ConvertsEveryWholeFrameOfAChunkAndPassesGarbageOver) {
    const Bytes a = loas::pattern(300, 1), b = loas::pattern(2, 2), c = loas::pattern(600, 3);
    const Bytes chunk = loas::join({{0x00, 0x47}, loas::frame({a}, true), loas::frame({b}, false), loas::frame({c}, false)});
    const Conversion out = convert(chunk);
    EXPECT_EQ(out.payloads, (std::vector<Bytes>{a, b, c}));
    // 300 + 2 + 600 payload bytes and three headers make 923.
    EXPECT_EQ(out.result, static_cast<int>(a.size() + b.size() + c.size() + 3 * 7));
    EXPECT_EQ(out.consumed, static_cast<i32>(chunk.size()));
    // 307 is 0x133: shifted right by 3 it gives 0x26, and its low bits 011 above five ones give
    // 0x7F.
    EXPECT_EQ(out.headers[0], (Bytes{0xFF, 0xF1, 0x4C, 0x80, 0x26, 0x7F, 0xFC})) << "LC, 48 kHz, stereo, 307 bytes";

    // A frame followed by neither another sync nor the end cannot be told from a false sync.
    const Bytes unconfirmed = loas::join({loas::frame({b}, false), {0x12, 0x34, 0x00}, loas::frame({c}, false)});
    EXPECT_EQ(convert(unconfirmed).payloads, (std::vector<Bytes>{c}));
}

TEST(Latm2Adts, LeavesAPartialFrameAndAFrameThatNoLongerFitsForTheNextCall) {
    const Bytes a = loas::pattern(3000, 1), b = loas::pattern(3000, 2), c = loas::pattern(3000, 3);
    const Bytes first = loas::frame({a}, true), second = loas::frame({b}, false), third = loas::frame({c}, false);
    const Bytes chunk = loas::join({first, second, third});

    const Conversion full = convert(chunk);
    // Each ADTS frame takes 3007 bytes: two make 6014, three would make 9021.
    EXPECT_EQ(full.payloads, (std::vector<Bytes>{a, b})) << "a third frame would pass 8192 bytes";
    EXPECT_EQ(full.consumed, static_cast<i32>(first.size() + second.size()));
    // Going on at consumed works although c has no configuration, because the first call's is
    // remembered.
    const Conversion rest = convert(Bytes(chunk.begin() + full.consumed, chunk.end()));
    EXPECT_EQ(rest.payloads, (std::vector<Bytes>{c}));

    const Bytes cut = loas::join({{0x01, 0x02}, first, Bytes(second.begin(), second.end() - 1)});
    const Conversion partial = convert(cut);
    EXPECT_EQ(partial.payloads, (std::vector<Bytes>{a}));
    // The garbage counts as consumed, the cut frame does not, so a caller can append more data and
    // call again from the frame's first byte.
    EXPECT_EQ(partial.consumed, static_cast<i32>(2 + first.size())) << "the partial frame is left";

    const Conversion none = convert(Bytes(second.begin(), second.end() - 1));
    EXPECT_EQ(none.result, LATM2ADTS_NO_FRAME);
    EXPECT_EQ(none.consumed, 0);
    const Conversion noSync = convert(Bytes(50, 0x11));
    EXPECT_EQ(noSync.result, LATM2ADTS_NO_FRAME);
    EXPECT_EQ(noSync.consumed, 48) << "the last two bytes may begin a sync";
}

TEST(Latm2Adts, EverySubframeBecomesAnAdtsFrameOfItsOwn) {
    const Bytes a = loas::pattern(400, 1), b = loas::pattern(90, 2), c = loas::pattern(260, 3);
    // The number of subframes is part of the StreamMuxConfig, so the second frame, which reuses
    // it, must also hold two.
    const Conversion out = convert(loas::join({loas::frame({a, b}, true), loas::frame({c, a}, false)}));
    EXPECT_EQ(out.payloads, (std::vector<Bytes>{a, b, c, a}));

    // 64 subframes of 126 bytes fit one LOAS frame but not, with their headers, one output: the
    // ADTS frames that fit are written and the frame counts as converted.
    const std::vector<Bytes> many(64, loas::pattern(126, 4));
    const Bytes large = loas::frame(many, true);
    // 8194 is the 3-byte LOAS header and the 8191 bytes its length field can name. Each subframe
    // takes 127 bytes here, one of them its length.
    ASSERT_LE(large.size(), 8194u);
    const Conversion full = convert(large);
    // Each ADTS frame takes 133 bytes, so 61 of them (8113 bytes) fit in 8192 and the 62nd would
    // not.
    EXPECT_EQ(full.payloads, std::vector<Bytes>(many.begin(), many.begin() + kLatm2AdtsOutputBytes / (126 + 7)));
    EXPECT_EQ(full.consumed, static_cast<i32>(large.size()));

    // A subframe that no longer fits ends the frame's output: a smaller one behind it would leave
    // a gap in the audio.
    std::vector<Bytes> gap(60, loas::pattern(126, 5));
    gap.push_back(loas::pattern(250, 6));
    gap.push_back(loas::pattern(10, 7));
    const Conversion cut = convert(loas::frame(gap, true));
    ASSERT_EQ(cut.payloads.size(), 60u);
    EXPECT_TRUE(cut.payloads == std::vector<Bytes>(gap.begin(), gap.begin() + 60));
}

struct ConfigCase {
    const char *name;
    loas::Config config;
    Bytes header;  // first four bytes; the fourth holds the top length bits, here 0
};

loas::Config configWith(void (*change)(loas::Config &)) {
    loas::Config c;
    change(c);
    return c;
}

TEST(Latm2Adts, HeaderFollowsTheStreamMuxConfig) {
    // The third header byte holds profile, rate index and the top channel bit: 0x4C is LC at index
    // 3, 0x58 LC at index 6, 0x10 Main at index 4. The fourth begins with the low channel bits:
    // 0x80 stereo, 0x40 mono, 0x00 when a program config element describes the channels.
    const ConfigCase cases[] = {
        {"AAC-LC stereo 48 kHz", loas::Config(), {0xFF, 0xF1, 0x4C, 0x80}},
        {"explicit SBR: the core object type and rate",
         configWith([](loas::Config &c) { c.objectType = 5; c.frequencyIndex = 6; }), {0xFF, 0xF1, 0x58, 0x80}},
        {"SBR with parametric stereo, mono core",
         configWith([](loas::Config &c) { c.objectType = 29; c.frequencyIndex = 6; c.channels = 1; }),
         {0xFF, 0xF1, 0x58, 0x40}},
        {"AAC main 44.1 kHz mono", configWith([](loas::Config &c) { c.objectType = 1; c.frequencyIndex = 4; c.channels = 1; }),
         {0xFF, 0xF1, 0x10, 0x40}},
        {"audioMuxVersion 1 with ascLen beyond the configuration and other data",
         configWith([](loas::Config &c) { c.audioMuxVersion = 1; c.ascFillBits = 11; c.otherData = true; c.crc = true; }),
         {0xFF, 0xF1, 0x4C, 0x80}},
        {"program config element aligned from the configuration's start",
         configWith([](loas::Config &c) { c.audioMuxVersion = 1; c.channels = 0; }), {0xFF, 0xF1, 0x4C, 0x00}},
        {"program config element, audioMuxVersion 0",
         configWith([](loas::Config &c) { c.channels = 0; c.otherData = true; }), {0xFF, 0xF1, 0x4C, 0x00}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes payload = loas::pattern(100, 9);
        const Conversion out = convert(loas::join({loas::frame({payload}, true, c.config), loas::frame({payload}, false)}));
        ASSERT_EQ(out.payloads, (std::vector<Bytes>{payload, payload}));
        EXPECT_EQ(Bytes(out.headers[0].begin(), out.headers[0].begin() + 4), c.header);
        // The second frame reuses the configuration and has a payload of the same size, so its
        // header must match in every byte, length included.
        EXPECT_EQ(out.headers[1], out.headers[0]);
    }
}

// A frame with a config and an empty payload length field, for hand-made breakage.
Bytes frameWithLengthBytes(const Bytes &lengthAndPayload, bool withConfig) {
    loas::Bits b;
    // useSameStreamMux: 1 refers to the remembered configuration, 0 announces one here. After this
    // single bit the length bytes need not lie on byte boundaries.
    b.put(withConfig ? 0 : 1, 1);
    if (withConfig) loas::streamMuxConfig(b, loas::Config(), 0);
    b.bytes(lengthAndPayload);
    return loas::withLoasHeader(b);
}

TEST(Latm2Adts, FramesWithoutAUsablePayloadProduceNothingAndSaySo) {
    const Bytes good = loas::frame({loas::pattern(50, 1)}, true);
    const auto frameOfType1 = [] {
        loas::Config c;
        c.frameLengthType = 1;
        loas::Bits b;
        b.put(0, 1);
        loas::streamMuxConfig(b, c, 0);
        b.bytes(loas::pattern(120, 4));
        return loas::withLoasHeader(b);
    };
    const auto versionA = [] {
        loas::Config c;
        c.audioMuxVersion = 1;
        c.audioMuxVersionA = 1;
        return loas::frame({loas::pattern(50, 1)}, true, c);
    };
    struct Case {
        const char *name;
        Bytes data;
        // Gives Latm2Adts a usable configuration where the case is about the payload, not about a
        // missing configuration.
        Bytes before;  // converted first
    };
    // The first case must stay first, since a configuration remembered from an earlier call would
    // let its frame convert. In the case of the length beyond the frame, 255 + 255 + 10 announces
    // 520 bytes where 60 follow.
    const Case cases[] = {
        {"same configuration before any configuration", loas::frame({loas::pattern(50, 1)}, false), {}},
        {"empty payload", loas::frame({Bytes()}, true), {}},
        {"a run of 255 to the frame's end", frameWithLengthBytes(Bytes(40, 0xFF), true), {}},
        {"a run of 255 in a frame after a good one", frameWithLengthBytes(Bytes(3000, 0xFF), false), good},
        {"payload length beyond the frame", frameWithLengthBytes(loas::join({{255, 255, 10}, loas::pattern(60, 1)}), true),
         {}},
        {"configuration cut short", Bytes{0x56, 0xE0, 0x02, 0x20, 0x00}, {}},
        {"audioMuxVersionA 1", versionA(), {}},
        {"frameLengthType 1 gives no length in bytes", frameOfType1(), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.before.empty()) {
            EXPECT_GT(convert(c.before).result, 0);
        }
        const Conversion out = convert(c.data);
        EXPECT_EQ(out.result, LATM2ADTS_NO_PAYLOAD);
        EXPECT_TRUE(out.payloads.empty());
        // The LOAS header is intact, so the frame's end is known and the frame is passed over
        // whole; leaving it would make a caller meet it again on each call.
        EXPECT_EQ(out.consumed, static_cast<i32>(c.data.size()));
    }
}

TEST(Latm2Adts, AnUnusableConfigurationIsForgottenUntilTheNextGoodOne) {
    loas::Config versionA;
    versionA.audioMuxVersion = 1;
    versionA.audioMuxVersionA = 1;
    const Bytes payload = loas::pattern(64, 5);
    EXPECT_EQ(convert(loas::frame({payload}, true)).payloads.size(), 1u);
    // Keeping the earlier configuration here would give the next frame a header that need not
    // describe its audio.
    EXPECT_EQ(convert(loas::frame({payload}, true, versionA)).result, LATM2ADTS_NO_PAYLOAD);
    EXPECT_EQ(convert(loas::frame({payload}, false)).result, LATM2ADTS_NO_PAYLOAD)
        << "the frame refers to the configuration that could not be read";
    EXPECT_EQ(convert(loas::join({loas::frame({payload}, true), loas::frame({payload}, false)})).payloads.size(), 2u);
}

// Two programs of one layer each; the second stream's payload is passed over.
Bytes twoStreamFrame(bool sameTimeFraming, const Bytes &first, const Bytes &second) {
    // Writes the StreamMuxConfig by hand to get two streams. The count fields hold one less than
    // the count: numSubFrames 0 is one subframe, numLayer 0 one layer.
    loas::Bits b;
    b.put(0, 1);  // useSameStreamMux
    b.put(0, 1);  // audioMuxVersion
    b.put(sameTimeFraming, 1);
    b.put(0, 6);  // numSubFrames
    b.put(1, 4);  // numProgram: two programs
    for (int program = 0; program < 2; ++program) {
        b.put(0, 3);  // numLayer
        // The first programme has no useSameConfig bit, as there is no earlier configuration to
        // share. Making the second stream mono lets the channel bits of the output show which
        // configuration was used.
        if (program == 1) {
            b.put(0, 1);  // useSameConfig 0
            loas::Config mono;
            mono.channels = 1;
            loas::audioSpecificConfig(b, mono);
        } else {
            loas::audioSpecificConfig(b, loas::Config());
        }
        b.put(0, 3);     // frameLengthType
        b.put(0xFF, 8);  // latmBufferFullness
    }
    b.put(0, 2);  // otherDataPresent, crcCheckPresent
    // With common time framing the lengths of all streams come first and the payloads follow in
    // the same order.
    if (sameTimeFraming) {
        loas::payloadLength(b, first.size());
        loas::payloadLength(b, second.size());
        b.bytes(first);
        b.bytes(second);
    } else {
        // Each chunk names its stream by index. With stream 1 first, a reader must use the
        // 280-byte length of that chunk to find where the first stream's payload starts.
        b.put(1, 4);  // numChunk: two chunks, the second stream's first
        b.put(1, 4);
        loas::payloadLength(b, second.size());
        b.put(1, 1);  // AuEndFlag
        b.put(0, 4);
        loas::payloadLength(b, first.size());
        b.put(1, 1);
        b.bytes(second);
        b.bytes(first);
    }
    return loas::withLoasHeader(b);
}

TEST(Latm2Adts, OnlyTheFirstStreamOfSeveralProgramsIsConverted) {
    const Bytes first = loas::pattern(300, 1), second = loas::pattern(280, 2);
    for (bool sameTimeFraming : {true, false}) {
        SCOPED_TRACE(sameTimeFraming ? "all streams same time framing" : "chunks");
        const Conversion out = convert(twoStreamFrame(sameTimeFraming, first, second));
        EXPECT_EQ(out.payloads, (std::vector<Bytes>{first}));
        ASSERT_EQ(out.headers.size(), 1u);
        // These are the low two channel bits: 2 for the stereo first stream, where the mono second
        // one would give 1.
        EXPECT_EQ(out.headers[0][3] >> 6, 2) << "the first stream's channels";
    }
}

}  // namespace
