// Network description files: the demo set's coverage, and the faults a description can have.

#include "network_description.h"
#include "si/descriptors.h"
#include "zeb_test.h"

#include <gtest/gtest.h>

#include <set>

namespace zeb::tsgen {
namespace {

// Runs the description parser two ways: over the demo file in the source tree, which must cover
// the codecs and features checked here, and over short broken texts that must be refused with a
// given message. The demo side folds the parsed services into sets and flags, then checks those
// once the loop is done. Broken service cases are built in memory from a valid head and a valid
// service, so the lines appended to them carry the fault. The two tests share no state.
NetworkSpec demo() { return parseNetworkDescription(test::readFile(test::sourcePath("tools/tsgen/networks/demo.ini"))); }

TEST(NetworkDescription, DemoSetCoversEveryCodecOnItsFrequencies) {
    const NetworkSpec net = demo();
    std::vector<std::string> files;
    for (const MuxSpec &m : net.muxes)
        files.push_back(std::to_string(m.frequencyKhz) + " " + m.file +
                        (m.system == DeliverySystem::DvbT2 ? " T2 plp " + std::to_string(m.plpId) : " T"));
    // Comparing vectors fixes the order of the muxes as well. Two of them share 482000 kHz and
    // differ by PLP id, so the frequency alone does not identify a mux.
    EXPECT_EQ(files, (std::vector<std::string>{"474000 474000.ts T", "482000 482000-plp0.ts T2 plp 0", "482000 482000-plp1.ts T2 plp 1",
                                               "546000 546000.ts T2 plp 0"}));
    std::set<VideoCodec> video;
    std::set<AudioCodec> audio;
    std::set<int> lcns;
    bool dvbSubtitles = false, teletextSubtitles = false, radio = false, internet = false;
    for (const ServiceSpec &s : net.services) {
        if (s.video) video.insert(s.video->codec);
        for (const AudioSpec &a : s.audio) audio.insert(a.codec);
        dvbSubtitles |= !s.subtitles.empty();
        teletextSubtitles |= s.teletext && s.teletext->subtitlePage == 888;
        radio |= s.serviceType == desc::service_type::kDigitalRadio || s.serviceType == desc::service_type::kAdvancedCodecRadio;
        internet |= s.name.find("Internet") != std::string::npos;
        // Ends the test at a service without an LCN, because the next line dereferences the
        // optional.
        ASSERT_TRUE(s.lcn);
        EXPECT_TRUE(lcns.insert(*s.lcn).second) << "LCN " << *s.lcn << " twice";
    }
    // A set keeps one entry per codec, so 4 means four different codecs however many services use
    // them.
    EXPECT_EQ(video.size(), 4u);
    EXPECT_EQ(audio.size(), 4u);
    EXPECT_TRUE(dvbSubtitles && teletextSubtitles && radio && internet);
    EXPECT_GE(net.services.size(), 8u);
}

TEST(NetworkDescription, FaultsNameTheirLine) {
    const std::string head =
        "[network]\nnetwork_id = 1\noriginal_network_id = 1\nname = N\n"
        "[mux m]\nfile = a.ts\nsystem = dvb-t\nfrequency = 474000\ntransport_stream_id = 1\nmuxrate = 5M\n";
    const std::string service = "[service 0x101]\nmux = m\nname = S\npmt_pid = 0x100\n";
    // Some messages give ids in decimal: PID 256 is 0x100, the pmt_pid that the audio stream takes
    // again, and service 257 is 0x101. The NUL case passes an explicit length, since a string
    // built from the bare literal would end at the NUL.
    struct Case {
        std::string text;
        const char *message;
    } const cases[] = {
        {head + service + "audio = mp2 pid=0x101\nvideo = h265 pid=0x102\n", "line 16: unknown video codec 'h265' (h264, hevc, hevc10, mpeg2)"},
        {head + service + "audio = mp2 pid=0x100\n", "PID 256 of service 257 is used twice"},
        {head + service + "audio = mp2\n", "line 15: stream needs pid="},
        {head + service + "audio = mp2 pid=0x1000\n", "line 15: PID 0x1000 outside 0x0020..0x0FFF"},
        {head + service + "audio = mp2 pid=0x101 colour=red\n", "line 15: unknown stream key 'colour'"},
        {head + service + "audio = mp2 pid=0x101\nteletext = pid=0x102 subtitle_page=150\n", "line 16: subtitle_page must be 200..899"},
        {head + service + "audio = mp2 pid=0x101\nepg_charset = latin1\n", "line 16: unknown SI character table 'latin1'"},
        {head + service + "audio = mp2 pid=0x101\nlcn = 1024\n", "line 16: '1024' is not a number up to 1023"},
        {head + service + "audio = mp2 pid=0x101\nspeed = 3\n", "line 16: unknown key 'speed' in [service]"},
        {head + service, "line 11: service has neither video nor audio"},
        {head + service + "audio = mp2 pid=0x101\nmux = m\n", "line 16: 'mux' given twice"},
        {head + service + "shares = 0x999\n", "service 257 shares the streams of a service it cannot"},
        {head + service + "audio = mp2 pid=0x101\nsubtitles = pid=0x102\n", "service 257: subtitles need video"},
        {head, "mux 'm' has no services"},
        {head + "sdt_and_nit = maybe\n" + service + "audio = mp2 pid=0x101\n", "line 11: expected yes or no, not 'maybe'"},
        {"name = x\n", "line 1: entry before the first section"},
        {"[network\n", "line 1: section header without ']'"},
        {"[network]\nnetwork_id\n", "line 2: expected 'key = value'"},
        {"[channel 1]\n", "line 1: unknown section [channel]"},
        {std::string("[network]\nname = a\0b\n", 22), "line 2: NUL byte"},
    };
    for (const Case &c : cases) {
        try {
            parseNetworkDescription(c.text);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const std::invalid_argument &e) {
            // A substring is enough, so the parser may put text around the message. An exception
            // of another type is not caught here and fails the test.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what() << "\nexpected: " << c.message;
        }
    }
}

}  // namespace
}  // namespace zeb::tsgen
