/*
 * Checks which traces are printed, how they are formatted, cut and dumped as hex, where they end
 * up, and how the version text is built. A registered callback gathers the emitted text in one
 * shared string, cleared before each fixture test and again inside a test ahead of a second check.
 * The log file and standard output tests trace in forked children that end abruptly, so the parent
 * sees only what had already reached the disk.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "ks_trace.h"
#include "zeb_test.h"

namespace {

std::string g_captured;

// Appends rather than replaces, so an expected string is the texts of successive calls joined in
// order.
long capture(u32, const char *text) {
    g_captured += text;
    return 0;
}

class Trace : public ::testing::Test {
protected:
    void SetUp() override {
        g_captured.clear();
        KS_SetPrintFilePath(dir_.withSlash().c_str());
        path_ = dir_.withSlash();
        KS_SetPrintFilePath(path_.c_str());
        KS_RegistorDebugFun(capture);
    }
    void TearDown() override { KS_RegistorDebugFun(nullptr); }
    zeb::test::TempDir dir_;
    std::string path_;
};

TEST_F(Trace, LevelsDecideWhatPrints) {
    diag_printf_error(18, "error18;");
    diag_printf_notify(18, "notify18;");
    diag_printf_error(26, "error26;");
    diag_printf_call(40, "call40;");
    diag_printf_critical(0, "critical0;");
    EXPECT_EQ(g_captured, "error18;critical0;");
    EXPECT_EQ(ks_trace_set_level(40, 10), -1);
    g_captured.clear();
    // Module 26 had even its error text held back above; at level 6 its notify text passes.
    EXPECT_EQ(ks_trace_set_level(26, 6), 0);
    diag_printf_notify(26, "notify26;");
    EXPECT_NE(g_captured.find("notify26;"), std::string::npos);
}

TEST_F(Trace, FormattedTextIsPassedOnAsData) {
    // A service name from the air with conversion specifiers in it.
    diag_printf_error(22, "name=%s\r\n", "100%n%s%x");
    // Only the format's own %s is expanded. A second formatting pass would read arguments that
    // were never given and let %n write to memory.
    EXPECT_EQ(g_captured, "name=100%n%s%x\r\n");
}

TEST_F(Trace, LongTextIsCut) {
    diag_printf_error(1, "%s", std::string(10000, 'a').c_str());
    EXPECT_EQ(g_captured.size(), 4095u);
}

TEST_F(Trace, ShortDumpIsHeaderCountAndHexPairs) {
    const u8 bytes[] = {0x0A, 0xFF};
    diag_printf_bytes(bytes, 2, "pkt");
    EXPECT_EQ(g_captured, "pkt[2] 0A FF \n");
}

TEST_F(Trace, LongDumpIsCutAt2730Bytes) {
    std::string data(3000, '\x5A');
    diag_printf_bytes(data.data(), 3000, "big");
    // The notice comes first without a line break, and the brackets show the 2730 bytes dumped,
    // not the 3000 passed in.
    std::string expected = "Not support bytes(2730) to be printed out;big[2730] ";
    for (int i = 0; i < 2730; ++i) expected += "5A ";
    expected += "\n";
    EXPECT_EQ(g_captured, expected);
    g_captured.clear();
    diag_printf_bytes_speclev(30, 4, data.data(), 4, "quiet");
    EXPECT_EQ(g_captured, "") << "module 30 is below the level";
}

TEST_F(Trace, FileIsWrittenLineByLine) {
    diag_printf_error(3, "first line\r\n");
    // Read while the file is still open: each finished line is already on disk.
    EXPECT_EQ(zeb::test::readFile(dir_.file("trace.log")), "first line\r\n");
}

// Each run of a process starts an empty "trace.log".
TEST(TraceFile, SecondRunTruncatesTheLog) {
    zeb::test::TempDir dir;
    const std::string path = dir.withSlash();
    // The first text is 24 bytes long and the second 9, so reopening without truncation would
    // leave 15 bytes of the first run behind.
    for (const char *text : {"run one, a longer text\r\n", "run two\r\n"}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KS_SetPrintFilePath(path.c_str());
            diag_printf_error(3, "%s", text);
            std::_Exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
    }
    EXPECT_EQ(zeb::test::readFile(dir.file("trace.log")), "run two\r\n");
}

// Standard output and standard error often go to one log; a process that ends without a clean
// exit (a crash, a kill) must still have its finished trace texts there, in the order written.
TEST(TraceStdout, TextIsOutBeforeTheNextWriterAndAnAbruptEnd) {
    zeb::test::TempDir dir;
    const std::string log = dir.file("out.log");
    const std::string path = dir.withSlash();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Both descriptors share one file offset, so bytes land in the order written. Standard
        // output to a file is buffered by default and standard error is not, so unflushed trace
        // text would come late or be lost at _Exit.
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        KS_SetPrintFilePath(path.c_str());
        KS_Printf("KS_SendQueue() - queue is full, type %d.\r\n", 0);
        std::fputs("from stderr\n", stderr);
        std::_Exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(zeb::test::readFile(log), "KS_SendQueue() - queue is full, type 0.\r\nfrom stderr\n");
}

TEST(Version, FormatsBuildDateAndTime) {
    char buf[64];
    EXPECT_EQ(KS_GetVANTOVersion(buf, sizeof buf, "Apr 12 2019", "13:56:43"), 34);
    EXPECT_STREQ(buf, "KORVEL VANTO 01.04.00-201904121356");
    // A one-digit day is padded with a space, as in __DATE__, and comes out as 01.
    EXPECT_EQ(KS_GetVANTOVersion(buf, sizeof buf, "Xyz  1 2020", "00:05:00"), 34);
    EXPECT_STREQ(buf, "KORVEL VANTO 01.04.00-202013010005") << "an unknown month is 13";
    EXPECT_EQ(KS_GetVANTOVersion(buf, sizeof buf, "garbage", "13:56:43"), 0);
    // The text needs 34 characters and a terminator, so 10 bytes give 0 rather than a shortened
    // version.
    EXPECT_EQ(KS_GetVANTOVersion(buf, 10, "Apr 12 2019", "13:56:43"), 0);
    EXPECT_GT(KS_GetVANTOVersion(buf, sizeof buf, __DATE__, __TIME__), 0);
}

}  // namespace
