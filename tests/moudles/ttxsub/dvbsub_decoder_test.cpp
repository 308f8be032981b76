// The DVB subtitle decoder on built segments: acquisition, regions and objects, pixel codes between
// depths, CLUTs to palettes, and what a display set shows.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "dvbsub_builder.h"
#include "st_dvbsub.h"

namespace {

using namespace zeb::test::dvbsub;

struct Shown {
    u16 x, y, width, height;
    std::vector<u8> codes;
    std::array<u8, 1024> palette;
    std::array<u8, 4> colour(size_t code) const { return {palette[code * 4], palette[code * 4 + 1], palette[code * 4 + 2], palette[code * 4 + 3]}; }
};

struct Set {
    zeb::dvbsub::DisplaySet timing;
    std::vector<Shown> regions;
};

class Capture : public zeb::dvbsub::DisplaySetSink {
public:
    void begin(const zeb::dvbsub::DisplaySet &set) override { sets.push_back({set, {}}); }
    void region(const zeb::dvbsub::RegionPicture &p) override {
        Shown s{p.x, p.y, p.width, p.height, std::vector<u8>(p.codes, p.codes + size_t{p.width} * p.height), {}};
        std::copy(p.palette, p.palette + 1024, s.palette.begin());
        sets.back().regions.push_back(std::move(s));
    }
    void end() override {}
    std::vector<Set> sets;
};

class DvbSubDecoder : public ::testing::Test {
protected:
    void feed(const std::vector<Bytes> &segments, i64 pts = 9000) {
        for (const Bytes &s : segments) decoder_.segment(s.data(), s.size(), pts);
    }
    const Set &last() const { return capture_.sets.back(); }
    Capture capture_;
    zeb::dvbsub::Decoder decoder_{&capture_};
};

// A region of `depth` showing one line pair of codes from an object of `bits`-bit strings.
struct DepthCase {
    const char *what;
    u8 regionDepth;
    int stringBits;
    Bytes extra;  // map-table sub-blocks ahead of the strings
    std::vector<u8> codes;
    std::vector<u8> expected;
};

TEST_F(DvbSubDecoder, PixelCodesReachEveryRegionDepth) {
    const DepthCase cases[] = {
        {"4-bit codes in a 2-bit region", 2, 4, {}, {8, 1, 0, 15, 9}, {2, 1, 0, 3, 3}},
        {"8-bit codes in a 2-bit region", 2, 8, {}, {0x80, 0x10, 0x01, 0xF0}, {2, 1, 0, 3}},
        {"8-bit codes in a 4-bit region", 4, 8, {}, {0x80, 0x1F, 0x07, 0xF0}, {8, 1, 0, 15}},
        {"2-bit codes in a 4-bit region", 4, 2, {}, {0, 1, 2, 3}, {0, 7, 8, 15}},
        {"2-bit codes in an 8-bit region", 8, 2, {}, {0, 1, 2, 3}, {0x00, 0x77, 0x88, 0xFF}},
        {"4-bit codes in an 8-bit region", 8, 4, {}, {1, 10, 15}, {0x11, 0xAA, 0xFF}},
        {"2-to-4 map table", 4, 2, {0x20, 0x12, 0x34}, {0, 1, 2, 3}, {1, 2, 3, 4}},
        {"2-to-8 map table", 8, 2, {0x21, 9, 8, 7, 6}, {0, 1, 2, 3}, {9, 8, 7, 6}},
        {"4-to-8 map table", 8, 4, {0x22, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {3, 15}, {3, 15}},
    };
    for (const DepthCase &c : cases) {
        SCOPED_TRACE(c.what);
        Capture capture;
        zeb::dvbsub::Decoder decoder(&capture);
        const u16 width = static_cast<u16>(c.codes.size());
        Bytes top = c.extra;
        const Bytes lines = field(c.stringBits, {c.codes});
        top.insert(top.end(), lines.begin(), lines.end());
        for (const Bytes &s : {pcs(0, 1, {{0, 10, 20}}), rcs({0, width, 2, c.regionDepth}, {{7, 0, 0}}),
                               ods(7, top, {}), eds()}) {
            decoder.segment(s.data(), s.size(), 100);
        }
        ASSERT_EQ(capture.sets.size(), 1u);
        ASSERT_EQ(capture.sets[0].regions.size(), 1u);
        std::vector<u8> expected = c.expected;
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());  // bottom field = top field
        EXPECT_EQ(capture.sets[0].regions[0].codes, expected);
    }
}

// A 2-bit region of 8 x 2 with codes 0, 1, 2, 3 repeated and three CLUT entries written.
TEST_F(DvbSubDecoder, ClutEntriesBecomeTheRegionsPaletteOverTheDefaultClut) {
    const std::vector<u8> line{0, 1, 2, 3, 0, 1, 2, 3};
    feed({pcs(0, 1, {{0, 0, 500}}), rcs({0, 8, 2, 2}, {{1, 0, 0}}),
          cds(0, 0, {{1, 0x80, 235, 128, 128, 0}, {2, 0x80, 16, 128, 128, 0}, {3, 0x80, 0, 128, 128, 0}}),
          ods(1, field(2, {line}), field(2, {line})), eds()});
    ASSERT_EQ(capture_.sets.size(), 1u);
    ASSERT_EQ(last().regions.size(), 1u);
    const Shown &r = last().regions[0];
    EXPECT_EQ(r.codes, (std::vector<u8>{0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}));
    EXPECT_EQ(r.colour(1), (std::array<u8, 4>{254, 254, 254, 255}));
    EXPECT_EQ(r.colour(2), (std::array<u8, 4>{0, 0, 0, 255}));
    EXPECT_EQ(r.colour(3)[3], 0) << "Y 0 is transparent";
    EXPECT_EQ(r.colour(0), (std::array<u8, 4>{0, 0, 0, 0})) << "default entry 0 is transparent";
}

TEST_F(DvbSubDecoder, DefaultClutsAndLaterVersionsOverwriteOnlyTheirEntries) {
    feed({pcs(0, 1, {{0, 0, 0}, {1, 0, 10}, {2, 0, 20}}), rcs({0, 1, 1, 2, 0, true, 3}),
          rcs({1, 1, 1, 4, 0, true, 9, 1}), rcs({2, 1, 1, 8, 0, true, 0x99, 2}),
          cds(1, 0, {{1, 0x40, 81, 90, 240, 0}}), eds()});
    ASSERT_EQ(last().regions.size(), 3u);
    EXPECT_EQ(last().regions[0].colour(3), (std::array<u8, 4>{127, 127, 127, 255})) << "2-bit default";
    EXPECT_EQ(last().regions[1].colour(9), (std::array<u8, 4>{127, 0, 0, 255})) << "4-bit default";
    EXPECT_EQ(last().regions[1].colour(1)[3], 255) << "written";
    EXPECT_EQ(last().regions[2].colour(0x99), (std::array<u8, 4>{128, 0, 0, 255})) << "8-bit default";
    EXPECT_EQ(last().regions[2].colour(3), (std::array<u8, 4>{255, 255, 0, 63})) << "8-bit default, 75 % transparent";
    const auto written = last().regions[1].colour(1);

    // A new version writes entry 2 only: entry 1 keeps its colour from the earlier version.
    feed({pcs(1, 0, {{1, 0, 10}}), cds(1, 1, {{2, 0x40, 235, 128, 128, 0}}), eds()});
    ASSERT_EQ(last().regions.size(), 1u);
    EXPECT_EQ(last().regions[0].colour(1), written);
    EXPECT_EQ(last().regions[0].colour(2), (std::array<u8, 4>{254, 254, 254, 255}));
    EXPECT_EQ(last().regions[0].colour(3), (std::array<u8, 4>{255, 255, 0, 255})) << "still default";
}

// Runs past the right edge and lines past the bottom of a region are dropped, and the region below
// keeps its pixels.
TEST_F(DvbSubDecoder, ObjectsAreClippedToTheirRegion) {
    const std::vector<u8> line{1, 2, 3, 4, 5};
    feed({pcs(0, 1, {{0, 0, 0}, {1, 0, 3}}), rcs({0, 4, 3, 8, 0, true, 0}, {{5, 2, 1}}),
          rcs({1, 4, 1, 8, 0, true, 9}), ods(5, field(8, {line, line}), field(8, {line, line})), eds()});
    ASSERT_EQ(last().regions.size(), 2u);
    EXPECT_EQ(last().regions[0].codes, (std::vector<u8>{0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 1, 2}));
    EXPECT_EQ(last().regions[1].codes, (std::vector<u8>{9, 9, 9, 9}));
}

TEST_F(DvbSubDecoder, ANonModifyingColourLeavesThePixel) {
    feed({pcs(0, 1, {{0, 0, 0}}), rcs({0, 3, 1, 4, 0, true, 6}, {{5, 0, 0}}),
          ods(5, field(4, {{2, 1, 3}}), {}, true), eds()});
    EXPECT_EQ(last().regions[0].codes, (std::vector<u8>{2, 6, 3}));
}

// Broken object data drops the decoder to its starting state: the display set shows nothing and
// decoding resumes at the next acquisition point.
TEST_F(DvbSubDecoder, BrokenObjectDataRestartsAtTheNextAcquisitionPoint) {
    const Bytes good = field(2, {{1, 2}});
    Bytes tooLong = ods(5, good, {});
    tooLong[10] = 0x40;  // top field length 16384 in a short segment
    Bytes unended = ods(5, {0x10, 0x55}, {});  // a string without its end code
    struct Case {
        const char *what;
        Bytes object;
    };
    for (const Case &c : {Case{"field longer than the segment", tooLong}, Case{"string past its block", unended},
                          Case{"segment length disagrees", [&] {
                                   Bytes b = ods(5, good, {});
                                   b[5] += 1;
                                   return b;
                               }()}}) {
        SCOPED_TRACE(c.what);
        Capture capture;
        zeb::dvbsub::Decoder decoder(&capture);
        for (const Bytes &s : {pcs(0, 1, {{0, 0, 0}}), rcs({0, 2, 2, 2}, {{5, 0, 0}}), c.object, eds()})
            decoder.segment(s.data(), s.size(), 100);
        EXPECT_EQ(decoder.state(), 0u);
        EXPECT_TRUE(capture.sets.empty());
        for (const Bytes &s : {pcs(1, 0, {{0, 0, 0}}), eds()}) decoder.segment(s.data(), s.size(), 200);
        EXPECT_TRUE(capture.sets.empty()) << "a normal case does not restart";
        for (const Bytes &s : {pcs(2, 1, {{0, 0, 0}}), rcs({0, 2, 2, 2}, {{5, 0, 0}}), ods(5, good, {}), eds()})
            decoder.segment(s.data(), s.size(), 300);
        ASSERT_EQ(capture.sets.size(), 1u);
        EXPECT_EQ(capture.sets[0].regions.size(), 1u);
    }
}

// Segments the decoder has no use for (disparity, alternative CLUT, private data, stuffing,
// reserved) are passed over: the display sets around them show what they show without them.
TEST_F(DvbSubDecoder, SegmentTypesWithoutAProcessorAreSkipped) {
    struct Case {
        const char *what;
        Bytes unknown;
    };
    const Case cases[] = {
        {"disparity signalling", segment(0x15, {0x00, 0x00, 0x00, 0x40})},
        {"alternative CLUT", segment(0x16, {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00})},
        {"private data", segment(0x81, {1, 2, 3})},
        {"stuffing", segment(0xFF, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"reserved", segment(0x42, {})},
    };
    const std::vector<u8> first{1, 2, 3};
    const std::vector<u8> second{3, 2, 1};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Capture withUnknown;
        Capture without;
        zeb::dvbsub::Decoder decoder(&withUnknown);
        zeb::dvbsub::Decoder reference(&without);
        const std::vector<Bytes> modeChange{pcs(0, 2, {{0, 10, 20}}), rcs({0, 3, 2, 4, 0, true, 6}, {{5, 0, 0}}),
                                            ods(5, field(4, {first}), {}), c.unknown, eds()};
        const std::vector<Bytes> normalCase{pcs(1, 0, {{0, 10, 20}}), rcs({0, 3, 2, 4, 1}, {{5, 0, 0}}),
                                            ods(5, field(4, {second}), {}), eds()};
        for (const std::vector<Bytes> *set : {&modeChange, &normalCase}) {
            for (const Bytes &s : *set) {
                decoder.segment(s.data(), s.size(), 100);
                if (s != c.unknown) reference.segment(s.data(), s.size(), 100);
            }
        }
        EXPECT_EQ(decoder.state(), 3u);
        ASSERT_EQ(withUnknown.sets.size(), 2u);
        ASSERT_EQ(without.sets.size(), 2u);
        for (size_t n = 0; n < 2; ++n) {
            ASSERT_EQ(withUnknown.sets[n].regions.size(), 1u);
            ASSERT_EQ(without.sets[n].regions.size(), 1u);
            const Shown &shown = withUnknown.sets[n].regions[0];
            const Shown &expected = without.sets[n].regions[0];
            EXPECT_EQ(shown.x, expected.x);
            EXPECT_EQ(shown.y, expected.y);
            EXPECT_EQ(shown.codes, expected.codes);
            EXPECT_EQ(shown.palette, expected.palette);
        }
        EXPECT_EQ(withUnknown.sets[1].regions[0].codes, (std::vector<u8>{3, 2, 1, 3, 2, 1}));
    }
}

// A segment of any type whose length runs past its data is broken, not merely unknown.
TEST_F(DvbSubDecoder, AnUnknownSegmentLongerThanItsDataRestartsTheDecoder) {
    Bytes broken = segment(0x81, {1, 2, 3});
    broken[5] = 0x40;
    feed({pcs(0, 1, {{0, 0, 0}}), broken});
    EXPECT_EQ(decoder_.state(), 0u);
}

TEST_F(DvbSubDecoder, AtMostTheFirstFiftyRegionEntriesShow) {
    std::vector<Place> places;
    std::vector<Bytes> segments{Bytes{}};
    for (u16 id = 0; id < 60; ++id) {
        places.push_back({id, 0, static_cast<u16>(id % 7)});
        segments.push_back(rcs({static_cast<u8>(id), 1, 1, 2, 0, true, 1}));
    }
    segments[0] = pcsOf(0, 1, places);
    segments.push_back(eds());
    feed(segments);
    ASSERT_EQ(capture_.sets.size(), 1u);
    ASSERT_EQ(last().regions.size(), 50u);
    for (size_t i = 1; i < 50; ++i) EXPECT_LE(last().regions[i - 1].y, last().regions[i].y) << "top to bottom";
}

// Every display set stands alone: a region it no longer lists is not shown, an empty one shows
// nothing, and a page of the same version adds no display set of its own.
TEST_F(DvbSubDecoder, EachDisplaySetReplacesTheLast) {
    feed({pcs(0, 1, {{0, 0, 0}, {1, 0, 40}}), rcs({0, 2, 1, 2, 0, true, 1}), rcs({1, 2, 1, 2, 0, true, 2}), eds()}, 1000);
    ASSERT_EQ(last().regions.size(), 2u);
    feed({pcs(1, 0, {{1, 0, 40}}), eds()}, 2000);
    ASSERT_EQ(last().regions.size(), 1u);
    EXPECT_EQ(last().regions[0].y, 40);
    EXPECT_EQ(last().timing.pts, 2000);
    feed({pcs(2, 0, {}), eds()}, 3000);
    EXPECT_TRUE(last().regions.empty());
    EXPECT_EQ(last().timing.pts, 3000);
    EXPECT_EQ(last().timing.timeoutMs, 5000);
    const size_t sets = capture_.sets.size();
    feed({pcs(2, 0, {{1, 0, 40}})}, 4000);
    EXPECT_EQ(capture_.sets.size(), sets);
}

// A display set of an unchanged page composition that brings new region content is shown at its
// own PTS, not at the one of the display set before.
TEST_F(DvbSubDecoder, AnUnchangedPageCompositionStillTakesItsDisplaySetsPts) {
    feed({pcs(0, 1, {{0, 0, 0}}), rcs({0, 2, 2, 8}, {{5, 0, 0}}), ods(5, field(8, {{1, 2}}), {}), eds()}, 1000);
    ASSERT_EQ(capture_.sets.size(), 1u);
    EXPECT_EQ(last().timing.pts, 1000);
    feed({pcs(0, 0, {{0, 0, 0}}), rcs({0, 2, 2, 8, 1}, {{5, 0, 0}}), ods(5, field(8, {{3, 4}}), {}), eds()}, 5000);
    ASSERT_EQ(capture_.sets.size(), 2u);
    EXPECT_EQ(last().timing.pts, 5000);
    ASSERT_EQ(last().regions.size(), 1u);
    EXPECT_EQ(last().regions[0].codes, (std::vector<u8>{3, 4, 3, 4}));
}

// A table still on the default colours takes its first definition whatever its version; a
// repeat of that version afterwards is no change.
TEST_F(DvbSubDecoder, TheFirstClutDefinitionAppliesWhateverItsVersion) {
    struct Case {
        u8 depth;
        u8 flag;  // the table the entry is for
    };
    const std::array<u8, 4> red{254, 0, 0, 255};
    for (const Case &c : {Case{2, 0x80}, Case{4, 0x40}, Case{8, 0x20}}) {
        SCOPED_TRACE("depth " + std::to_string(c.depth));
        Capture capture;
        zeb::dvbsub::Decoder decoder(&capture);
        auto feedSet = [&decoder](const std::vector<Bytes> &set) {
            for (const Bytes &s : set) decoder.segment(s.data(), s.size(), 100);
        };
        feedSet({pcs(0, 1, {{0, 0, 0}}), rcs({0, 1, 1, c.depth, 0, true, 2}), eds()});
        ASSERT_EQ(capture.sets.size(), 1u);
        ASSERT_EQ(capture.sets.back().regions.size(), 1u);
        EXPECT_NE(capture.sets.back().regions[0].colour(2), red) << "default colour first";
        feedSet({pcs(1, 0, {{0, 0, 0}}), cds(0, 0, {{2, c.flag, 81, 240, 90, 0}}), eds()});
        ASSERT_EQ(capture.sets.size(), 2u);
        ASSERT_EQ(capture.sets.back().regions.size(), 1u);
        EXPECT_EQ(capture.sets.back().regions[0].colour(2), red);
        feedSet({pcs(2, 0, {{0, 0, 0}}), cds(0, 0, {{2, c.flag, 145, 54, 34, 0}}), eds()});
        ASSERT_EQ(capture.sets.size(), 3u);
        ASSERT_EQ(capture.sets.back().regions.size(), 1u);
        EXPECT_EQ(capture.sets.back().regions[0].colour(2), red) << "same version again";
    }
}

// A stream coded without end-of-display-set segments ends each display set with its packet, at
// that set's own PTS; a set carried in two packets shows whole after the second. Once the stream
// has sent that segment, only it ends a display set.
TEST_F(DvbSubDecoder, APacketEndsTheDisplaySetOfAStreamWithoutEndSegments) {
    auto send = [this](i64 pts, const std::vector<Bytes> &segments) {
        const Bytes packet = pes(pts, segments);
        ASSERT_TRUE(decoder_.pes(packet.data(), packet.size(), kPage, kPage));
    };
    send(1000, {pcs(0, 1, {{0, 0, 0}}), rcs({0, 2, 1, 2, 0, true, 1})});
    ASSERT_EQ(capture_.sets.size(), 1u);
    EXPECT_EQ(last().timing.pts, 1000);
    EXPECT_EQ(last().regions.size(), 1u);
    send(2000, {pcs(1, 0, {})});
    ASSERT_EQ(capture_.sets.size(), 2u);
    EXPECT_EQ(last().timing.pts, 2000);
    EXPECT_TRUE(last().regions.empty());

    send(3000, {pcs(2, 1, {{0, 0, 0}}), rcs({0, 2, 1, 8}, {{5, 0, 0}})});
    send(3000, {ods(5, field(8, {{3, 4}}), {})});
    ASSERT_FALSE(capture_.sets.empty());
    EXPECT_EQ(last().timing.pts, 3000);
    ASSERT_EQ(last().regions.size(), 1u);
    EXPECT_EQ(last().regions[0].codes, (std::vector<u8>{3, 4}));

    send(4000, {pcs(3, 0, {{0, 0, 0}}), eds()});
    const size_t sets = capture_.sets.size();
    send(5000, {pcs(4, 0, {})});
    EXPECT_EQ(capture_.sets.size(), sets) << "the end segment is awaited again";
    send(5000, {eds()});
    ASSERT_EQ(capture_.sets.size(), sets + 1);
    EXPECT_EQ(last().timing.pts, 5000);
    EXPECT_TRUE(last().regions.empty());
}

TEST_F(DvbSubDecoder, NothingDecodesBeforeTheFirstAcquisitionPoint) {
    feed({pcs(0, 0, {{0, 0, 0}}), rcs({0, 2, 1, 2, 0, true, 1}), eds()});
    EXPECT_TRUE(capture_.sets.empty());
    feed({pcs(1, 2, {{0, 0, 0}}), rcs({0, 2, 1, 2, 0, true, 1}), eds()}, -1);
    ASSERT_EQ(capture_.sets.size(), 1u) << "a mode change starts an epoch";
    EXPECT_EQ(last().timing.pts, 0) << "no PTS: shown at the next tick";
}

TEST_F(DvbSubDecoder, ADisplayDefinitionSizesTheNextEpoch) {
    set_ddsdisplay_width_heigth(720, 576);
    feed({dds(1920, 1080), pcs(0, 1, {}), eds()});
    EXPECT_EQ(last().timing.displayWidth, 1920);
    EXPECT_EQ(last().timing.displayHeight, 1080);
    EXPECT_EQ(get_ddsdisplay_width(), 1920);
    set_ddsdisplay_width_heigth(720, 576);
    feed({pcs(1, 0, {}), eds()});
    EXPECT_EQ(last().timing.displayWidth, 1920) << "until the next epoch";
    feed({pcs(2, 1, {}), eds()});
    EXPECT_EQ(last().timing.displayWidth, 720);
}

// Regions beyond the pixel budget of an epoch (215,040 packed bytes) fail the segment.
TEST_F(DvbSubDecoder, AnEpochBeyondItsPixelBudgetRestarts) {
    feed({pcs(0, 1, {{0, 0, 0}}), rcs({0, 720, 100, 8}), eds()});
    EXPECT_EQ(decoder_.state(), 3u) << "72,000 bytes fit";
    feed({pcs(1, 1, {{0, 0, 0}}), rcs({0, 720, 576, 8})});
    EXPECT_EQ(decoder_.state(), 0u);
}

// Only bitmap objects carried in the stream are placed: a character object (with its two colour
// bytes) and a ROM object are passed over, and the entries after them still count.
TEST_F(DvbSubDecoder, OnlyBitmapObjectsFromTheStreamArePlaced) {
    Bytes region = rcs({0, 4, 1, 8, 0, true, 0});
    const Bytes entries{0x00, 0x05, 0x40, 0x00, 0xF0, 0x00, 0x01, 0x02,  // object 5: character, fg/bg codes
                        0x00, 0x05, 0x10, 0x01, 0xF0, 0x00,              // object 5 at x 1: from ROM
                        0x00, 0x05, 0x00, 0x02, 0xF0, 0x00};             // object 5 at x 2: bitmap
    region.insert(region.end(), entries.begin(), entries.end());
    region[5] = static_cast<u8>(region.size() - 6);
    feed({pcs(0, 1, {{0, 0, 0}}), region, ods(5, field(8, {{7, 8}}), {}), eds()});
    ASSERT_EQ(last().regions.size(), 1u);
    EXPECT_EQ(last().regions[0].codes, (std::vector<u8>{0, 0, 7, 8}));
}

}  // namespace
