// Tuning: the forms of the lock answer, the status record, and the transport stream of the tuned
// frequency with its pacing.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include <unistd.h>

#include "stick_test_host.h"
#include "ts_packet.h"
#include "zeb_test.h"

using namespace vstick_test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kMaxChunk = 48128;

class TunerStreamTest : public ::testing::Test {
protected:
    void start(const std::string &ini = "") {
        if (!ini.empty()) writeText(dir.file("stick.ini"), ini);
        ASSERT_EQ(vstick_configure(dir.path().c_str()), 0);
        ASSERT_TRUE(host.open());
    }
    std::optional<Reply> tune(uint32_t khz, uint32_t plp = kNoPlpWord) { return host.ask(tuneFrame(khz, plp)); }
    // One stream read; the bytes read (empty on failure, with the code in rc).
    Bytes read(int timeoutMs = 1000, int size = kMaxChunk) {
        Bytes buf(static_cast<size_t>(size));
        rc = usb_bulk_read(host.handle(), 0x84, reinterpret_cast<char *>(buf.data()), size, timeoutMs);
        buf.resize(rc > 0 ? static_cast<size_t>(rc) : 0);
        return buf;
    }
    Bytes status() {
        const auto reply = host.ask(wordFrame(5, "GSTA"));
        EXPECT_TRUE(reply);
        EXPECT_EQ(reply ? reply->tag : 0, 6);
        return reply ? reply->data : Bytes();
    }

    zeb::test::TempDir dir;
    TestHost host;
    int rc = 0;
};

}  // namespace

TEST_F(TunerStreamTest, LockAnswersTakeTheirExactForms) {
    writeTs(dir.file("474000-plp0.ts"), 0x100, 50, 1e6);
    writeTs(dir.file("474000-plp1.ts"), 0x101, 50, 1e6);
    writeTs(dir.file("482000.ts"), 0x102, 50, 1e6);
    writeTs(dir.file("498000.ts"), 0x103, 50, 1e6);
    writeTs(dir.file("506000.ts"), 0x104, 50, 1e6);
    writeTs(dir.file("514000.ts"), 0x105, 50, 1e6);
    start("[482000]\nplps = 0:1, 3:1\n[506000]\nlock = 0\n[514000]\nlock = 2\n");
    const auto t2Answer = [](uint32_t khz, std::initializer_list<uint8_t> pairs) {
        Bytes b = concat({u32be(0), u32be(khz), u32be(0), u32be(0)});
        b.push_back(8);
        b.push_back(static_cast<uint8_t>(pairs.size() / 2));
        b.insert(b.end(), pairs);
        return b;
    };
    struct Case {
        const char *what;
        uint32_t khz, plp;
        Bytes answer;
        uint8_t type = 3;
    } const cases[] = {
        {"T2 without a PLP: the PLPs of the files", 474000, kNoPlpWord, t2Answer(474000, {0, 0, 1, 0})},
        {"T2 without a PLP: the PLPs of stick.ini", 482000, kNoPlpWord, t2Answer(482000, {0, 1, 3, 1})},
        {"a PLP of the list", 474000, plpWord(1, 0), u32be(0)},
        {"a PLP with its profile", 482000, plpWord(3, 1), u32be(0)},
        {"a PLP not in the list", 474000, plpWord(2, 0), u32be(1)},
        {"no file for the frequency", 490000, kNoPlpWord, u32be(1)},
        {"a frequency without PLPs", 498000, kNoPlpWord, u32be(0)},
        {"a PLP on a frequency without PLPs", 498000, plpWord(0, 0), u32be(1)},
        {"a frequency configured unlocked", 506000, kNoPlpWord, u32be(1)},
        {"a tuner fault", 514000, kNoPlpWord, u32be(2)},
        {"a terrestrial tune of a frequency without PLPs, its PLP word not read", 498000, plpWord(0, 0), u32be(0), 0},
        {"a terrestrial tune of a DVB-T2 frequency", 474000, plpWord(1, 0), t2Answer(474000, {0, 0, 1, 0}), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto reply = host.ask(tuneFrame(c.khz, c.plp, 8, c.type));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->tag, 4);
        EXPECT_EQ(reply->data, c.answer);
    }
    vstick_violations_t v{};
    vstick_get_violations(&v);
    EXPECT_EQ(v.bad_marker + v.length_mismatch + v.malformed, 0u);
}

TEST_F(TunerStreamTest, TheTuneRequestCarriesHertz) {
    const Bytes frame = tuneFrame(474000);
    ASSERT_EQ(frame.size(), 7u + 27u);
    EXPECT_EQ(frame[10], 0x17) << "length_field";
    EXPECT_EQ(Bytes(frame.begin() + 12, frame.begin() + 14), (Bytes{0x00, 0x14})) << "message_len 20";
    EXPECT_EQ(Bytes(frame.begin() + 18, frame.begin() + 22), (Bytes{0x1C, 0x40, 0xAA, 0x80}));
    start();
    ASSERT_TRUE(tune(474000));
    unsigned khz = 0;
    int plp = 0;
    EXPECT_EQ(vstick_current_tune(&khz, &plp), 1);
    EXPECT_EQ(khz, 474000u);
    EXPECT_EQ(plp, -1);
}

TEST_F(TunerStreamTest, StatusCarriesLockStrengthAndQualityOfTheFrequency) {
    writeTs(dir.file("474000.ts"), 0x100, 50, 1e6);
    writeTs(dir.file("482000.ts"), 0x100, 50, 1e6);
    start("[474000]\nstrength = 91\nquality = 57\n[482000]\nlock = 0\nstrength = 12\nquality = 3\n");
    Bytes s = status();
    ASSERT_EQ(s.size(), 16u);
    EXPECT_EQ(s, Bytes(16, 0)) << "untuned";

    ASSERT_TRUE(tune(474000, plpWord(0, 0)));  // a PLP that is not there: tuned, nothing locked
    s = status();
    EXPECT_EQ(s[13], 0);

    ASSERT_TRUE(tune(474000));
    s = status();
    EXPECT_EQ(Bytes(s.begin(), s.begin() + 4), u32be(474000));
    EXPECT_EQ(s[13], 1);
    EXPECT_EQ(s[14], 91);
    EXPECT_EQ(s[15], 57);
    const auto lockStatus = host.ask(wordFrame(65, "GLST"));
    ASSERT_TRUE(lockStatus);
    EXPECT_EQ(lockStatus->tag, 66);
    EXPECT_EQ(lockStatus->data, s);

    vstick_set_signal(474000, 0, 20, 10);
    s = status();
    EXPECT_EQ(s[13], 0);
    EXPECT_EQ(s[14], 20);
    EXPECT_EQ(s[15], 10);
    vstick_clear_signal(0);
    EXPECT_EQ(status()[13], 1);

    const auto weak = tune(482000);
    ASSERT_TRUE(weak);
    EXPECT_EQ(weak->data, u32be(1));
    s = status();
    EXPECT_EQ(s[13], 0);
    EXPECT_EQ(s[14], 12);
    vstick_set_signal(482000, 1, 80, 70);
    EXPECT_EQ(status()[13], 1) << "the override locks the tuned frequency";
    EXPECT_EQ(read(200).size() % 188, 0u);
    EXPECT_GT(rc, 0) << "and its stream flows";

    ASSERT_TRUE(host.ask(wordFrame(7, "STBY")));
    EXPECT_EQ(status(), Bytes(16, 0)) << "standby switches the tuner off";
}

TEST_F(TunerStreamTest, AHeldTuneAnswersWithItsStreamOnlyOnRelease) {
    writeTs(dir.file("474000.ts"), 0x100, 50, 1e6);
    writeTs(dir.file("482000.ts"), 0x101, 50, 1e6);
    start();
    vstick_hold_tune(482000);
    ASSERT_TRUE(tune(474000)) << "another frequency answers";
    EXPECT_EQ(vstick_held_tune(), 0u);

    ASSERT_EQ(host.send(tuneFrame(482000)), static_cast<int>(tuneFrame(482000).size()));
    ASSERT_EQ(host.send(wordFrame(5, "GSTA")), static_cast<int>(wordFrame(5, "GSTA").size()));
    EXPECT_FALSE(host.reply(300)) << "the answer and the reply behind it wait";
    EXPECT_EQ(vstick_held_tune(), 482000u);
    read(100);
    EXPECT_EQ(rc, -ETIMEDOUT) << "no stream before the answer";

    vstick_release_tune();
    EXPECT_EQ(vstick_held_tune(), 0u);
    const auto answer = host.reply();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->tag, 4);
    EXPECT_EQ(answer->data, u32be(0));
    const auto status = host.reply();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->tag, 6);
    const Bytes chunk = read();
    ASSERT_GE(chunk.size(), 188u);
    EXPECT_EQ(((chunk[1] & 0x1F) << 8) | chunk[2], 0x101) << "the held frequency's stream";

    EXPECT_TRUE(tune(482000)) << "a hold is taken once";
    vstick_hold_tune(474000);
    vstick_release_tune();
    EXPECT_TRUE(tune(474000)) << "a release drops a hold not yet taken";
}

TEST_F(TunerStreamTest, FadesDropTheLockAndTheStreamForAWhile) {
    writeTs(dir.file("474000.ts"), 0x100, 5000, 2e6);
    start("[474000]\nfade_every_ms = 200\nfade_ms = 80\n");
    ASSERT_TRUE(tune(474000));
    int locked = 0, faded = 0;
    for (int i = 0; i < 40; ++i) {
        (status()[13] == 1 ? locked : faded)++;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GT(locked, 5);
    EXPECT_GT(faded, 5);
    // What airs while the signal fades is lost, not delivered late, also when no read came during
    // the fade: a reader that keeps reading gets about 60 % of the stream; one that pauses 250 ms
    // after catching up gets only what aired since the signal last came back, at most 120 ms of
    // each pause. Counted in the stream's own packets, which a busy machine cannot stretch: the
    // share of the packets from the first read to the last that came.
    const auto shareRead = [&](int pauseMs) {
        constexpr uint32_t kPackets = 5000;  // of the file; the numbers start over at each pass
        uint64_t got = 0, spanned = 0;
        bool first = true;
        uint32_t last = 0;
        while (spanned < 2000) {  // 1.5 s of the stream
            Bytes chunk;
            do {
                chunk = read(300);
                for (size_t at = 0; at + zeb::ts::kPacketSize <= chunk.size(); at += zeb::ts::kPacketSize) {
                    const uint32_t n = packetNumber(chunk.data() + at);
                    if (!first) spanned += (n + kPackets - last) % kPackets;
                    first = false;
                    last = n;
                    ++got;
                }
            } while (chunk.size() == kMaxChunk);
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
        return static_cast<double>(got) / static_cast<double>(spanned + 1);
    };
    const double reading = shareRead(0);
    EXPECT_LT(reading, 0.8);
    EXPECT_GT(reading, 0.0);
    EXPECT_LT(shareRead(250), 0.5) << "a reader away over the fades";
}

namespace {

// A PES header timestamp field (PTS or DTS) of 90 kHz units, with its marker bits.
void putTimestamp(uint8_t *p, uint8_t prefix, uint64_t v) {
    p[0] = static_cast<uint8_t>(prefix << 4 | ((v >> 29) & 0x0E) | 1);
    p[1] = static_cast<uint8_t>(v >> 22);
    p[2] = static_cast<uint8_t>(((v >> 14) & 0xFE) | 1);
    p[3] = static_cast<uint8_t>(v >> 7);
    p[4] = static_cast<uint8_t>(((v << 1) & 0xFE) | 1);
}

uint64_t readTimestamp(const uint8_t *p) {
    return (uint64_t{p[0] & 0x0Eu} << 29) | (uint64_t{p[1]} << 22) | (uint64_t{p[2] & 0xFEu} << 14) |
           (uint64_t{p[3]} << 7) | (p[4] >> 1);
}

}  // namespace

// A file that loops (a demo shorter than the watching) steps back in time at every pass unless the
// stick carries the PES times on: the engine took each step for lost audio and reset it.
TEST_F(TunerStreamTest, ALoopedFilesLaterPassesCarryTheirPesTimesOn) {
    constexpr uint32_t kPackets = 300, kPesEvery = 20;  // from packet 5 on: never one with a PCR
    constexpr uint64_t kPassTicks90 = uint64_t{kPackets} * 188 * 8 * 90000 / 1000000;  // 0.4512 s
    const std::string path = dir.file("474000.ts");
    writeTs(path, 0x101, kPackets, 1e6);
    auto ownPts = [](uint32_t packet) { return 900000 + uint64_t{packet} * 100; };
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        for (uint32_t i = 5; i < kPackets; i += kPesEvery) {
            // Start code, video stream id, open length, flags with PTS and DTS, header length 10.
            uint8_t head[19] = {0x00, 0x00, 0x01, 0xE0, 0x00, 0x00, 0x80, 0xC0, 0x0A};
            putTimestamp(head + 9, 3, ownPts(i));
            putTimestamp(head + 14, 1, ownPts(i) - 3600);
            file.seekp(static_cast<std::streamoff>(i) * 188 + 1);
            file.put(0x41);  // payload unit start, PID 0x101
            file.seekp(static_cast<std::streamoff>(i) * 188 + 4);
            file.write(reinterpret_cast<const char *>(head), sizeof head);
        }
    }
    start("[stream]\npacing = none\n");
    ASSERT_TRUE(tune(474000));
    uint64_t served = 0;
    int checked = 0;
    for (int i = 0; i < 4; ++i) {
        const Bytes chunk = read();
        ASSERT_EQ(chunk.size(), static_cast<size_t>(kMaxChunk));
        for (size_t p = 0; p < chunk.size(); p += 188, ++served) {
            if (!zeb::ts::TsPacketView(&chunk[p]).payloadUnitStart()) continue;
            const uint64_t pass = served / kPackets;
            const uint64_t pts = ownPts(static_cast<uint32_t>(served % kPackets)) + pass * kPassTicks90;
            EXPECT_EQ(readTimestamp(&chunk[p + 13]), pts) << "PTS, packet " << served;
            EXPECT_EQ(readTimestamp(&chunk[p + 18]), pts - 3600) << "DTS, packet " << served;
            ++checked;
        }
    }
    EXPECT_GT(checked, 45) << "PES of more than three passes";
}

TEST_F(TunerStreamTest, StreamIsWholePacketsOfTheTunedFileLoopingUntilRetuned) {
    writeTs(dir.file("474000-plp1.ts"), 0x101, 300, 1e6);
    writeTs(dir.file("498000.ts"), 0x103, 20, 1e6);
    start("[stream]\npacing = none\n");
    read(50);
    EXPECT_EQ(rc, -ETIMEDOUT) << "nothing before a lock";

    ASSERT_TRUE(tune(474000, plpWord(1, 0)));
    // One pass of 300 packets at 1 Mbit/s lasts 0.4512 s: each pass carries the clock and the
    // continuity counter on from the one before.
    constexpr uint64_t kPassTicks = 300 * 188 * 8 * 27;
    uint32_t expected = 0;
    uint64_t served = 0;
    for (int i = 0; i < 4; ++i) {
        const Bytes chunk = read();
        ASSERT_EQ(chunk.size(), static_cast<size_t>(kMaxChunk));
        for (size_t p = 0; p < chunk.size(); p += 188, ++served) {
            const zeb::ts::TsPacketView packet(&chunk[p]);
            ASSERT_EQ(chunk[p], 0x47);
            ASSERT_EQ(packet.pid(), 0x101);
            ASSERT_EQ(packetNumber(&chunk[p]), expected) << "packets in file order, looping";
            ASSERT_EQ(packet.continuityCounter(), served % 16) << "packet " << served;
            if (packet.hasPcr()) {
                const uint64_t pass = served / 300;
                const uint64_t own = static_cast<uint64_t>(expected * 188.0 * 8.0 / 1e6 * 27000000.0 + 0.5);
                ASSERT_EQ(packet.pcr(), own + pass * kPassTicks) << "packet " << served;
            }
            expected = (expected + 1) % 300;
        }
    }
    EXPECT_EQ(read(1000, 1000).size(), 5u * 188) << "a smaller read gets the whole packets that fit";
    read(1000, 100);
    EXPECT_EQ(rc, -EOVERFLOW) << "a read shorter than a packet";

    ASSERT_TRUE(tune(498000));
    const Bytes next = read();
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(zeb::ts::TsPacketView(next.data()).pid(), 0x103) << "the new tune stops the old stream at once";
    EXPECT_EQ(packetNumber(next.data()), 0u);

    ASSERT_TRUE(tune(490000));
    read(50);
    EXPECT_EQ(rc, -ETIMEDOUT) << "nothing while unlocked";
}

namespace {

// The rate at which the stick makes the stream due, from what a reader gets over about 1.2 s once
// it has caught up. A late reader is handed the backlog, so what it got by the end of a read that
// came back short (nothing more was due) lies between the rate times the time up to that read's
// call and the rate times the time up to its return, give or take the first read's own span and
// one chunk's wait: both bounds, as bits per second over the time from the first read on. On a
// busy machine the reads take longer and the bounds widen; the rate still lies between them.
struct RateBounds {
    double low = 0, high = 0;
};

RateBounds measureRate(const std::function<Bytes()> &read, double chunkSeconds) {
    using Seconds = std::chrono::duration<double>;
    // From a read that came back short on: the reader has caught up with the stream.
    Clock::time_point firstCall, firstReturn;
    for (size_t got = kMaxChunk; got == static_cast<size_t>(kMaxChunk);) {
        firstCall = Clock::now();
        got = read().size();
        firstReturn = Clock::now();
        if (got == 0) return {};
    }
    size_t bytes = 0;
    for (;;) {
        const auto call = Clock::now();
        const Bytes chunk = read();
        const auto back = Clock::now();
        EXPECT_FALSE(chunk.empty());
        EXPECT_EQ(chunk.size() % 188, 0u);
        EXPECT_LE(chunk.size(), static_cast<size_t>(kMaxChunk));
        if (chunk.empty()) return {};
        bytes += chunk.size();
        const bool caughtUp = chunk.size() < static_cast<size_t>(kMaxChunk);
        if (back - firstReturn < std::chrono::milliseconds(1200) || !caughtUp) continue;
        const double bits = static_cast<double>(bytes) * 8;
        const double shortest = Seconds(call - firstReturn).count() - chunkSeconds;
        const double longest = Seconds(back - firstCall).count() + chunkSeconds;
        return {bits / longest, bits / shortest};
    }
}

}  // namespace

TEST_F(TunerStreamTest, PacingFollowsTheFilesPcrOrAFixedRate) {
    // 3000 packets at 2 Mbit/s: 2.26 s, longer than each measurement.
    writeTs(dir.file("474000.ts"), 0x100, 3000, 2e6);
    struct Case {
        int mode;
        double bitsPerSecond;
    } const cases[] = {{VSTICK_PACE_PCR, 2e6}, {VSTICK_PACE_FIXED, 3e6}};
    start("[stream]\nchunk_ms = 5\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        vstick_set_pacing(c.mode, static_cast<unsigned>(c.bitsPerSecond));
        ASSERT_TRUE(tune(474000));
        const RateBounds rate = measureRate([&] { return read(); }, 0.005);
        EXPECT_LE(rate.low, c.bitsPerSecond);
        EXPECT_GE(rate.high, c.bitsPerSecond);
        EXPECT_GT(rate.low, c.bitsPerSecond * 0.9) << "the stream came at the rate";
    }
}

TEST_F(TunerStreamTest, ARealCaptureIsServedAsItIs) {
    ZEB_REQUIRE_STREAM(capture, "au-dvbt-mpeg2-latm-teletext.ts");
    ASSERT_EQ(symlink(capture.c_str(), dir.file("474000.ts").c_str()), 0);
    start("[stream]\npacing = none\n");
    const std::string content = zeb::test::readFile(capture);
    ASSERT_TRUE(tune(474000));
    const Bytes chunk = read();
    ASSERT_EQ(chunk.size(), static_cast<size_t>(kMaxChunk));
    EXPECT_EQ(std::string(chunk.begin(), chunk.end()), content.substr(0, kMaxChunk));
}

TEST_F(TunerStreamTest, ARealCaptureIsPacedByItsOwnClock) {
    // The capture's analysis gives 5.46 Mbit/s.
    ZEB_REQUIRE_STREAM(capture, "au-dvbt-mpeg2-latm-teletext.ts");
    ASSERT_EQ(symlink(capture.c_str(), dir.file("474000.ts").c_str()), 0);
    start("[stream]\nchunk_ms = 5\n");
    ASSERT_TRUE(tune(474000));
    const RateBounds rate = measureRate([&] { return read(); }, 0.005);
    EXPECT_LE(rate.low, 5.46e6 * 1.02);
    EXPECT_GE(rate.high, 5.46e6 * 0.98);
    EXPECT_GT(rate.low, 5.46e6 * 0.9) << "the stream came at the rate";
}
