// A service's teletext carousel as libzvbi sees it: pages, links, header clock and subtitle cues.

#include "si/teletext.h"
#include "teletext_decoder.h"
#include "teletext_service.h"

#include <gtest/gtest.h>

namespace zeb::tsgen {
namespace {


// Frames of `seconds` of media time; the clock shows 12:34:00 local time at the start.
void play(TeletextService &service, test::TeletextDecoder &decoder, int seconds) {
    const UtcSeconds local = parseUtcTime("2026-03-29T12:34:00Z");
    for (int frame = 0; frame < seconds * 25; ++frame) {
        // At 25 frames per second a frame lasts 90000 / 25 = 3600 PTS ticks.
        const uint64_t pts = static_cast<uint64_t>(frame) * 3600;
        // The service gets the media time with fractions but the clock in whole seconds: frame 30
        // is 1.2 s and shows 12:34:01.
        decoder.feedPes(teletext::buildPes(pts, service.nextFrame(frame / 25.0, local + frame / 25)));
    }
}

ServiceSpec service(const std::string &language) {
    ServiceSpec s;
    s.serviceId = 0x101;
    s.name = "Zeb Eins";
    // The subtitle page is given as decimal 888, while libzvbi writes page numbers as hex digits,
    // so the tests look for 0x888.
    s.teletext = TeletextSpec{language, 888, 0x104};
    return s;
}

// Plays ten seconds of the carousel first and then fetches each page by number from libzvbi, so
// every page has to be sent at least once in that time.
TEST(TeletextService, MagazineOneHoldsIndexColoursHeightAndMosaics) {
    const ServiceSpec s = service("deu");
    TeletextService teletext(s, *s.teletext, 10);
    test::TeletextDecoder decoder;
    play(teletext, decoder, 10);

    const auto index = decoder.page(0x100);
    ASSERT_TRUE(index);
    EXPECT_NE(index->text.find("Übersicht"), std::string::npos);
    for (const char *line : {"101  Farbtafel", "102  Doppelte Höhe", "103  Mosaikgrafik", "888  Untertitel"})
        EXPECT_NE(index->text.find(line), std::string::npos) << line;
    const int links[4] = {0x101, 0x102, 0x103, 0x888};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(index->links[i], links[i]);
    // Header: the service name, the page and the local time of the clock.
    EXPECT_NE(index->row(0).find("Zeb Eins"), std::string::npos);
    // The seconds are left out, because they depend on when the last header arrived. Ten seconds
    // from 12:34:00 stay within the same minute, and 29 March 2026 is a Sunday, "So" in German.
    EXPECT_NE(index->row(0).find("So 29.03. 12:34:"), std::string::npos) << index->row(0);

    const auto colours = decoder.page(0x101);
    ASSERT_TRUE(colours);
    // The colour code itself takes up column 0 and shows as a space, so the coloured text starts
    // at column 1. The next check skips that space in the same way.
    EXPECT_EQ(colours->at(3, 1).foreground, VBI_RED);
    EXPECT_EQ(colours->row(4).substr(1), "Grün");
    EXPECT_EQ(colours->at(12, 3).background, VBI_RED);

    const auto height = decoder.page(0x102);
    ASSERT_TRUE(height);
    EXPECT_EQ(height->at(2, 2).size, VBI_DOUBLE_HEIGHT);
    EXPECT_NE(height->text.find("Größer geht's nicht"), std::string::npos);

    const auto mosaics = decoder.page(0x103);
    ASSERT_TRUE(mosaics);
    int blocks = 0;
    for (int r = 3; r < 17; ++r)
        for (int c = 0; c < 40; ++c) blocks += vbi_is_gfx(mosaics->at(r, c).unicode) ? 1 : 0;
    // Asks for at least 252 mosaic cells among the 14 × 40 scanned, which leaves room for labels
    // and control codes.
    EXPECT_GE(blocks, 7 * 36);
}

TEST(TeletextService, SubtitlePageFollowsTheCues) {
    for (const char *language : {"deu", "eng"}) {
        const ServiceSpec s = service(language);
        TeletextService teletext(s, *s.teletext, 10);
        test::TeletextDecoder decoder;
        play(teletext, decoder, 10);
        std::vector<std::pair<double, std::string>> seen;
        for (const auto &r : decoder.receptions)
            if (r.pgno == 0x888) {
                // The header row carries the running clock and would make equal subtitle pages
                // differ.
                std::string text = r.text.substr(r.text.find('\n') + 1);  // without the header row
                // On a page with nothing but blanks, no other character is found and the whole
                // text is erased, so a cleared subtitle compares equal to "".
                text.erase(0, text.find_first_not_of(" \n"));
                text.erase(text.find_last_not_of(" \n") + 1);
                seen.push_back({r.seconds, text});
            }
        const std::string first = std::string(language) == "deu" ? "Untertitel Nr. 1" : "Subtitle no. 1";
        const std::string second = std::string(language) == "deu" ? "Untertitel Nr. 2" : "Subtitle no. 2";
        // Cues at 1 to 4 s and 5 to 8 s, each followed by an empty page.
        ASSERT_EQ(seen.size(), 4u) << language;
        // One frame is 0.04 s, so the tolerance allows a cue to be one frame early or late, but
        // not two.
        EXPECT_NEAR(seen[0].first, 1.0, 0.05);
        // Only the first line is compared, as a cue may have further lines.
        EXPECT_EQ(seen[0].second.substr(0, seen[0].second.find('\n')), first);
        EXPECT_NEAR(seen[1].first, 4.0, 0.05);
        EXPECT_EQ(seen[1].second, "");
        EXPECT_NEAR(seen[2].first, 5.0, 0.05);
        EXPECT_EQ(seen[2].second.substr(0, seen[2].second.find('\n')), second);
        EXPECT_EQ(seen[3].second, "");
        if (std::string(language) == "deu") {
            EXPECT_NE(seen[0].second.find("Grüße aus Köln"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace zeb::tsgen
