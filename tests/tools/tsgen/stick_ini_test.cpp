// stick.ini from its template.

#include "network_description.h"
#include "stick_ini.h"
#include "zeb_test.h"

#include <gtest/gtest.h>

namespace zeb::tsgen {
namespace {

TEST(StickIni, RepeatsBlocksPerFileAndPerFrequency) {
    const NetworkSpec net = parseNetworkDescription(test::readFile(test::sourcePath("tools/tsgen/networks/demo.ini")));
    std::vector<const MuxSpec *> muxes;
    for (const MuxSpec &m : net.muxes) muxes.push_back(&m);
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
    // The shipped template expands.
    EXPECT_NE(expandStickTemplate(test::readFile(test::sourcePath("tools/tsgen/stick.ini.in")), net, muxes, 0, 60).find("482000-plp1.ts"),
              std::string::npos);
}

TEST(StickIni, RefusesWhatItCannotFill) {
    const NetworkSpec net = parseNetworkDescription(test::readFile(test::sourcePath("tools/tsgen/networks/demo.ini")));
    const std::vector<const MuxSpec *> muxes{&net.muxes[0]};
    EXPECT_THROW(expandStickTemplate("@FILE@\n", net, muxes, 0, 60), std::invalid_argument);  // outside a mux block
    EXPECT_THROW(expandStickTemplate("@BEGIN_MUX@\n@FILE@\n", net, muxes, 0, 60), std::invalid_argument);
    EXPECT_THROW(expandStickTemplate("user@example\n", net, muxes, 0, 60), std::invalid_argument);
}

}  // namespace
}  // namespace zeb::tsgen
