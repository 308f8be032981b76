// stick.ini from its template.

#include "network_description.h"
#include "stick_ini.h"
#include "zeb_test.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zeb::tsgen {
namespace {

// The demo network has four muxes on three frequencies, because 482000 kHz carries two PLPs. The
// mux block therefore comes out four times and the frequency block three times, and the exact
// comparison also pins the order of both.
TEST(StickIni, RepeatsBlocksPerFileAndPerFrequency) {
    const NetworkSpec net = parseNetworkDescription(test::readFile(test::sourcePath("tools/tsgen/networks/demo.ini")));
    // The pointers refer to the elements of net.muxes, so net has to outlive them and its vector
    // must not grow afterwards.
    std::vector<const MuxSpec *> muxes;
    for (const MuxSpec &m : net.muxes) muxes.push_back(&m);
    // Text outside a block, such as "--" and "end", has to appear once. The brackets around
    // @PLP_ID@ make an empty value visible: the DVB-T mux gives "[]" where a DVB-T2 mux gives
    // "[0]".
    const std::string templ =
        "# @NETWORK_NAME@ @START@ @DURATION@\n"
        "@BEGIN_MUX@\n"
        "@FILE@ @FREQUENCY_KHZ@ @SYSTEM@ @TUNER_TYPE@ @BANDWIDTH_MHZ@ [@PLP_ID@] @TRANSPORT_STREAM_ID@\n"
        "@END_MUX@\n"
        "--\n"
        "@BEGIN_FREQUENCY@\n"
        "@FREQUENCY_KHZ@ @SYSTEM@ plps=@PLP_IDS@ files=@FILES@\n"
        "@END_FREQUENCY@\n"
        "end\n";
    // The start goes in as parsed seconds and has to come back in the same UTC notation. Values of
    // muxes that share a frequency are joined by commas, so 482000 gives "0,1" and both file
    // names.
    EXPECT_EQ(expandStickTemplate(templ, net, muxes, parseUtcTime("2026-03-29T00:30:00Z"), 60),
              "# Zeb Rundfunknetz 2026-03-29T00:30:00Z 60\n"
              "474000.ts 474000 dvb-t 0 8 [] 1\n"
              "482000-plp0.ts 482000 dvb-t2 3 8 [0] 2\n"
              "482000-plp1.ts 482000 dvb-t2 3 8 [1] 3\n"
              "546000.ts 546000 dvb-t2 3 8 [0] 4\n"
              "--\n"
              "474000 dvb-t plps= files=474000.ts\n"
              "482000 dvb-t2 plps=0,1 files=482000-plp0.ts,482000-plp1.ts\n"
              "546000 dvb-t2 plps=0 files=546000.ts\n"
              "end\n");
    // Lines for DVB-T2 only.
    EXPECT_EQ(expandStickTemplate("@BEGIN_FREQUENCY@\n[@FREQUENCY_KHZ@]\n@IF_DVBT2@plps = @PLP_IDS@\n@END_FREQUENCY@\n", net, muxes, 0, 60),
              "[474000]\n[482000]\nplps = 0,1\n[546000]\nplps = 0\n");
}

// The shipped template gives the virtual stick's format: the demo's CA module with its script, one
// section per frequency with its signal, and the PLP list of each DVB-T2 frequency, the single-PLP
// one included.
TEST(StickIni, TheShippedTemplateWritesTheVirtualSticksSettings) {
    const NetworkSpec net = parseNetworkDescription(test::readFile(test::sourcePath("tools/tsgen/networks/demo.ini")));
    std::vector<const MuxSpec *> muxes;
    for (const MuxSpec &m : net.muxes) muxes.push_back(&m);
    const std::string ini = expandStickTemplate(test::readFile(test::sourcePath("tools/tsgen/stick.ini.in")), net, muxes, 0, 60);
    std::vector<std::string> settings;
    std::istringstream lines(ini);
    for (std::string line; std::getline(lines, line);) {
        // Comments and blank lines are dropped, so wording in the template can change freely while
        // the settings and their order stay fixed.
        if (!line.empty() && line[0] != '#') settings.push_back(line);
    }
    // The first frequency is DVB-T and must have no plps line at all, not an empty one.
    EXPECT_EQ(settings, (std::vector<std::string>{"[ci]", "module = yes",
                                                  "mmi_page = menu|Main menu|Smart card|Press OK|Menu CI+ Setup|Status",
                                                  "mmi_page = list|Status|Card 1|Back|Card inserted",
                                                  "mmi_page = enq|yes|4|Enter PIN", "mmi_open_on_ca_pmt = 0x0101",
                                                  "[474000]", "lock = 1", "strength = 80", "quality = 70",
                                                  "[482000]", "lock = 1", "strength = 80", "quality = 70", "plps = 0,1",
                                                  "[546000]", "lock = 1", "strength = 80", "quality = 70", "plps = 0"}));
}

TEST(StickIni, RefusesWhatItCannotFill) {
    const NetworkSpec net = parseNetworkDescription(test::readFile(test::sourcePath("tools/tsgen/networks/demo.ini")));
    // One mux is enough here, since each template is refused for its own form and not for the
    // network's content.
    const std::vector<const MuxSpec *> muxes{&net.muxes[0]};
    EXPECT_THROW(expandStickTemplate("@FILE@\n", net, muxes, 0, 60), std::invalid_argument);  // outside a mux block
    // The block is opened and never closed.
    EXPECT_THROW(expandStickTemplate("@BEGIN_MUX@\n@FILE@\n", net, muxes, 0, 60), std::invalid_argument);
    // A single @ that begins no placeholder is refused too, instead of being copied as plain text.
    EXPECT_THROW(expandStickTemplate("user@example\n", net, muxes, 0, 60), std::invalid_argument);
}

}  // namespace
}  // namespace zeb::tsgen
