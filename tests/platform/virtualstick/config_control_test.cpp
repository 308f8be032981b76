// Configuration from VSTICK_DIR and stick.ini, and the control socket of whole-program runs.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "stick_test_host.h"
#include "zeb_test.h"

using namespace vstick_test;

namespace {

// Without a reply this gives an empty string, so a comparison in a test fails cleanly instead of
// dereferencing an empty optional.
std::string infoText(TestHost &host) {
    const auto reply = host.ask(wordFrame(17, "GCIN"));
    return reply ? std::string(reply->data.begin(), reply->data.end()) : std::string();
}

// One command line over the control socket; the answer line.
std::string command(const std::string &path, const std::string &line) {
    // Each call opens its own connection, sends one line and closes again, so no command depends
    // on a connection left by an earlier one.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy stops one byte short of the array, and since the structure starts zeroed, the path
    // stays terminated whatever its length.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        // This text begins with neither "ok" nor "error", so a failed connection cannot pass for
        // either kind of answer in the tests.
        return "no connection";
    }
    const std::string text = line + "\n";
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    std::string answer;
    // The answer is read byte by byte up to its newline, which is dropped. A closed connection or
    // a read error also ends the loop, and what has arrived by then is returned.
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') answer += c;
    ::close(fd);
    return answer;
}

// The configuration's complaints name the bad lines and none of the good ones.
void expectReported(const std::string &errors, std::initializer_list<int> bad, std::initializer_list<int> good) {
    for (const int line : bad) {
        const std::string where = ": line " + std::to_string(line) + ":";
        EXPECT_NE(errors.find(where), std::string::npos) << where << " in\n" << errors;
    }
    for (const int line : good) EXPECT_EQ(errors.find(": line " + std::to_string(line) + ":"), std::string::npos) << errors;
}

}  // namespace

TEST(VirtualStickConfig, BadLinesKeepTheirDefaultsAndAreReported) {
    zeb::test::TempDir dir;
    writeText(dir.file("stick.ini"),
              "# a stick with another identity\n"
              "[stick]\n"
              "vendor = 0x1234\n"
              "product = 0x5678\n"
              "serial = SN#1\n"  // '#' ends a field of the information text
              "version = 3.1\n"
              "chip_id = xyz\n"
              "colour = blue\n"
              "reset_absence_ms = -5\n"
              "[474000]\n"
              "strength = 101\n"
              "plps = 1:2, 4\n"
              "[moon]\n"
              "lock = 1\n"
              "no equals sign\n");
    testing::internal::CaptureStderr();
    // Bad lines do not make the configuration fail: it still returns 0, and the complaints on
    // stderr are the only sign of them.
    ASSERT_EQ(vstick_configure(dir.path().c_str()), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    expectReported(errors, {5, 7, 8, 9, 11, 13, 14, 15}, {3, 4, 6, 12});

    TestHost host;
    EXPECT_FALSE(host.open()) << "the default ids are replaced";
    ASSERT_TRUE(host.open(0x1234, 0x5678));
    // The first field is the default serial, since SN#1 was refused: its '#' would have shifted
    // the fields after it. The accepted version and ids do show up, as 3.1 and as 12345678.
    EXPECT_EQ(infoText(host), "VS0000000001#3.1#0B00#12345678");
    // The stream is written after the configuration and after the stick was opened, so the tune
    // below relies on the folder being looked at no earlier than that.
    writeTs(dir.file("474000.ts"), 0x100, 10, 1e6);
    const auto answer = host.ask(tuneFrame(474000));
    ASSERT_TRUE(answer);
    // The two PLPs add two bytes each to 18 fixed ones, 22 in all. Index 19 is the second byte of
    // the first pair, so it holds the 2 of "1:2".
    EXPECT_EQ(answer->data.size(), 18u + 4u) << "the PLPs of stick.ini";
    EXPECT_EQ(answer->data[19], 2) << "profile";
}

TEST(VirtualStickConfig, TheModulesMenuScriptAndApplicationsAreChecked) {
    zeb::test::TempDir dir;
    writeText(dir.file("stick.ini"),
              "[ci]\n"
              "mmi_page = menu|Title|Sub|Bottom|One|Two\n"
              "mmi_page = list|Title|Sub|Bottom\n"
              "mmi_page = list|Title|Sub\n"
              "mmi_page = enq|yes|4|PIN\n"
              "mmi_page = enq|maybe|4|PIN\n"
              "mmi_page = enq|no|256|PIN\n"
              "mmi_page = enq|no|4\n"
              "mmi_page = dialog|Title\n"
              "sas_applications = QURTVEXA, OTHERAPP\n"
              "sas_applications = QURTVEXA, SHORT\n"
              "mmi_open_on_ca_pmt = 0x0101\n"
              "mmi_open_on_ca_pmt = none\n"
              "mmi_open_on_ca_pmt = 0x10000\n"
              "mmi_open_on_ca_pmt = Zeb Eins\n");
    testing::internal::CaptureStderr();
    ASSERT_EQ(vstick_configure(dir.path().c_str()), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    expectReported(errors, {4, 6, 7, 8, 9, 11, 14, 15}, {2, 3, 5, 10, 12, 13});
}

TEST(VirtualStickConfig, AMissingFolderGivesAWorkingStickWithoutStreams) {
    testing::internal::CaptureStderr();
    // The call reports failure yet must leave a usable stick behind, which the rest of the test
    // opens and tunes.
    EXPECT_EQ(vstick_configure("/nonexistent/vstick"), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("/nonexistent/vstick"), std::string::npos);
    TestHost host;
    ASSERT_TRUE(host.open());
    const auto answer = host.ask(tuneFrame(474000));
    ASSERT_TRUE(answer);
    // With no stream to tune to, the answer is a bare four-byte 1 instead of the longer status
    // that a successful tune gives.
    EXPECT_EQ(answer->data, u32be(1));
}

TEST(VirtualStickConfig, StickIniCanStartWithTheStickUnplugged) {
    zeb::test::TempDir dir;
    writeText(dir.file("stick.ini"), "[stick]\nplugged = no\n");
    ASSERT_EQ(vstick_configure(dir.path().c_str()), 0);
    usb_init();
    // findStick scans the buses anew on each call, so the same call can miss the stick here and
    // find it after vstick_plug.
    EXPECT_EQ(findStick(), nullptr);
    vstick_plug();
    EXPECT_NE(findStick(), nullptr);
}

TEST(VirtualStickControlSocket, DrivesTheStickOfAWholeProgramRun) {
    zeb::test::TempDir dir;
    writeTs(dir.file("474000.ts"), 0x100, 10, 1e6);
    const std::string socket = dir.file("ctl.sock");
    // Both variables must be in place before usb_init runs, or it would find neither the folder
    // nor the socket path. The last argument replaces values already set in the environment.
    ASSERT_EQ(setenv("VSTICK_DIR", dir.path().c_str(), 1), 0);
    ASSERT_EQ(setenv("VSTICK_CONTROL", socket.c_str(), 1), 0);
    usb_init();  // the first call reads the environment, as a preloaded stick does

    EXPECT_EQ(command(socket, "unplug"), "ok");
    usb_find_busses();
    EXPECT_EQ(findStick(), nullptr);
    EXPECT_EQ(command(socket, "plug"), "ok");
    // The host is opened only after the unplug and plug round, so its handle belongs to the stick
    // that is present now.
    TestHost host;
    ASSERT_TRUE(host.open());
    // This tune also prepares the later checks: the state line must name 474000 as tuned, and the
    // signal command below acts on that same frequency.
    ASSERT_TRUE(host.ask(tuneFrame(474000)));

    struct Case {
        const char *line;
        const char *answer;
    } const cases[] = {
        {"signal 474000 1 42 24", "ok"},
        {"signal 474000 3 42 24", "error"},
        {"reset-absence 200", "ok"},
        {"reset-absence soon", "error"},
        {"pacing fixed 2000000", "ok"},
        {"pacing pcr", "ok"},
        {"pacing warp", "error"},
        {"firmware-image", "error"},
        {"firmware-image now", "error"},
        {"bogus", "error"},
        {"", "error"},
    };
    // A search with rfind from position 0 succeeds only at the very start, so this is a prefix
    // test: an error may carry any explanation after the word.
    for (const Case &c : cases)
        EXPECT_EQ(command(socket, c.line).rfind(c.answer, 0), 0u) << c.line;

    const auto status = host.ask(wordFrame(5, "GSTA"));
    ASSERT_TRUE(status);
    // These are the 42 and 24 of the first signal command, so a value set over the socket reaches
    // the status that the host reads over USB.
    EXPECT_EQ(status->data[14], 42);
    EXPECT_EQ(status->data[15], 24);
    const std::string state = command(socket, "state");
    EXPECT_NE(state.find("plugged=1"), std::string::npos) << state;
    EXPECT_NE(state.find("tuned=474000"), std::string::npos) << state;
    EXPECT_NE(state.find("strength=42"), std::string::npos) << state;
    // The override is removed only now, since the status and state checks above depend on it.
    EXPECT_EQ(command(socket, "signal 474000 clear"), "ok");

    // What the CA module received on a session, by resource; nothing yet.
    EXPECT_EQ(command(socket, "ci-record mmi"), "ok 0");
    // The three refused forms are a missing resource, an unknown one, and one argument too many.
    for (const char *bad : {"ci-record", "ci-record pin", "ci-record mmi rm"})
        EXPECT_EQ(command(socket, bad).rfind("error", 0), 0u) << bad;
    vstick_ci_attach();
    vstick_ci_request_t request{};
    ASSERT_EQ(vstick_ci_next_request(&request, 1000), 1);
    // Attaching makes the stick ask for a session. That request has to be taken and answered
    // before bytes can be delivered on the session.
    ASSERT_EQ(request.kind, VSTICK_CI_OPEN);
    // The answer assigns session number 3, which is why the delivery below uses 3 as well.
    vstick_ci_session_answer(request.resource, 3, 0);
    // The tag 9F 88 08 is followed by length 5, which covers the 01 and the four ASCII digits
    // 1234.
    const uint8_t answer[] = {0x9F, 0x88, 0x08, 0x05, 0x01, 0x31, 0x32, 0x33, 0x34};
    vstick_ci_deliver(3, answer, sizeof answer);
    // The bytes have the form of a menu answer but travelled on the first session opened, and they
    // are found under rm: the record goes by the session's resource, not by the tag.
    const std::string record = command(socket, "ci-record rm");
    EXPECT_EQ(record.rfind("ok 1 | ", 0), 0u) << record;
    EXPECT_NE(record.find(" 9f 88 08 05 01 31 32 33 34"), std::string::npos) << record;

    EXPECT_EQ(command(socket, "operator-info 42##X"), "ok");
    // Nothing was sent by the host here: the command makes the stick send a message unasked, and
    // reply() just waits for it. It works because each earlier ask() has already taken its own
    // answer off the stream.
    const auto info = host.reply();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->tag, 82);
    EXPECT_EQ(std::string(info->data.begin(), info->data.end()), "42##X");
}

// CRC-16/ARC written out here, so the stick's framing is checked by neither side's own code.
uint16_t arc16(const Bytes &bytes) {
    // The register starts at 0, so empty input gives 0. The single byte 0x01 gives 0xC0C1.
    uint16_t crc = 0;
    for (uint8_t b : bytes) {
        for (int bit = 0; bit < 8; ++bit) {
            // Bits enter lowest first, which is why the register shifts right and 0xA001 is the
            // bit-reversed form of the polynomial 0x8005. The test must be made before the shift,
            // which discards the low bit it looks at.
            const bool mix = ((crc ^ (b >> bit)) & 1) != 0;
            crc = static_cast<uint16_t>(crc >> 1);
            if (mix) crc ^= 0xA001;
        }
    }
    return crc;
}

TEST(VirtualStickControlSocket, OperatorMessagesAreFramedWithTheirLengthAndCrc) {
    zeb::test::TempDir dir;
    ASSERT_EQ(vstick_configure(dir.path().c_str()), 0);
    usb_init();
    TestHost host;
    ASSERT_TRUE(host.open());
    struct Case {
        const char *line;
        // The second number takes two bytes, high byte first, so 10 becomes 00 0A; the other four
        // take one byte each. Only one blank separates the text from the numbers: further blanks
        // belong to it, and it may be absent.
        Bytes body;  // after the two head bytes, before the CRC
    };
    const Case cases[] = {
        {"operator-message 5 10 0 1 50 Hello", {0x10, 0x00, 5, 0x00, 0x0A, 0, 1, 50, 'H', 'e', 'l', 'l', 'o'}},
        {"operator-message 0 65535 255 0 100  two  blanks", {0x10, 0x00, 0, 0xFF, 0xFF, 255, 0, 100, ' ', 't', 'w', 'o', ' ', ' ', 'b', 'l', 'a', 'n', 'k', 's'}},
        {"operator-message 6 0 0 0 0", {0x10, 0x00, 6, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        char answer[64] = {};
        ASSERT_EQ(vstick_control(c.line, answer, sizeof answer), 0) << answer;
        const auto reply = host.reply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->tag, 35);
        // The head is 0x10 in the upper four bits and a 12-bit body length below. "Hello" makes a
        // body of 8 + 5 = 13 bytes, so the head is 10 0D.
        Bytes expected = {static_cast<uint8_t>(0x10 | c.body.size() >> 8), static_cast<uint8_t>(c.body.size())};
        expected.insert(expected.end(), c.body.begin(), c.body.end());
        // The CRC covers the head and the body, so it must be computed before its own two bytes
        // are appended, high byte first.
        const uint16_t crc = arc16(expected);
        char crcText[32];
        std::snprintf(crcText, sizeof crcText, "ok crc=0x%04x", crc);
        EXPECT_STREQ(answer, crcText);
        expected.push_back(static_cast<uint8_t>(crc >> 8));
        expected.push_back(static_cast<uint8_t>(crc));
        EXPECT_EQ(reply->data, expected);
    }
    // 4087 characters and the 8 bytes before them make 4095, the largest length 12 bits can hold.
    // One more would need a thirteenth bit, which the head already uses for its 0x10.
    const std::string longest = "operator-message 1 0 0 0 0 " + std::string(4087, 'x');
    // A caller with no interest in the answer may pass null with size 0.
    EXPECT_EQ(vstick_control(longest.c_str(), nullptr, 0), 0);
    // This reply has to arrive and be consumed, which shows that the longest text is really sent
    // and not just accepted.
    ASSERT_TRUE(host.reply());
    // Refused in turn: a text one character too long, 256 in a one-byte field, 65536 in the
    // two-byte field, a missing number, a tab in place of the blank, and a negative number.
    for (const std::string &line : {std::string("operator-message 1 0 0 0 0 ") + std::string(4088, 'x'),
                                   std::string("operator-message 256 0 0 0 0 x"), std::string("operator-message 1 65536 0 0 0 x"),
                                   std::string("operator-message 1 0 0 0"), std::string("operator-message 1 0 0 0 0\tx"),
                                   std::string("operator-message -1 0 0 0 0 x")}) {
        char answer[128] = {};
        EXPECT_EQ(vstick_control(line.c_str(), answer, sizeof answer), -1) << line.substr(0, 40);
        EXPECT_EQ(std::string(answer).rfind("error", 0), 0u) << answer;
    }
    // Without a stick there is no one to send to, so both the text command and the direct call
    // must fail instead of queueing the message for the next plug.
    vstick_unplug();
    char answer[64] = {};
    EXPECT_EQ(vstick_control("operator-message 1 0 0 0 0 x", answer, sizeof answer), -1);
    EXPECT_STREQ(answer, "error the stick is not plugged");
    EXPECT_EQ(vstick_send_private(35, "x", 1), -1);
}
