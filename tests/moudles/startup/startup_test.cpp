/*
 * Joins a stored directory with file names under several buffer sizes, and starts the middleware
 * once and again. Start-up is watched through captured trace texts, cut down to task names and
 * "have run" lines and compared with ordered lists. The directory, the started modules and the
 * callbacks outlive a test, so the "no directory set yet" check and the first-start list hold only
 * in a process where nothing has set or started them before.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "ks_trace.h"
#include "mw_event.h"
#include "mw_startup.h"
#include "trace_capture.h"
#include "zeb_test.h"

namespace {

using namespace std::chrono_literals;

constexpr u32 kEventTraceModule = 24;

// Asks for `name` with a buffer of `size` bytes; the text written, or "(refused)" when 0 came back
// (the buffer must then be untouched).
std::string pathFor(const char *name, u32 size) {
    // One byte more than the size passed on, so a write just past the end also spoils the '#'
    // filling checked below.
    std::vector<char> buf(size + 1, '#');
    const int result = MW_GetFileDirectorAndName(name, buf.data(), size);
    if (result == 1) return buf.data();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(std::string(buf.begin(), buf.end()), std::string(size + 1, '#')) << "nothing written";
    return "(refused)";
}

TEST(FilePath, DirectoryAndNameFitOrAreRefused) {
    EXPECT_EQ(pathFor("configfile.txt", 1024), "(refused)") << "no directory set yet";
    char buf[1024];
    EXPECT_EQ(MW_GetFileDirectorAndName("configfile.txt", nullptr, 1024), 0);

    zeb::test::TempDir dir;
    const std::string directory = dir.withSlash();
    EXPECT_EQ(MW_SetFilePath(directory.c_str()), 0);
    EXPECT_EQ(MW_SetFilePath(nullptr), 0);
    EXPECT_EQ(pathFor("configfile.txt", 1024), directory + "configfile.txt") << "NULL kept the directory";
    EXPECT_EQ(pathFor("channellist.txt", 4096), directory + "channellist.txt");
    // 1024 was accepted above, and 1023 is refused next: the buffer has a minimum size even when
    // the path is short.
    EXPECT_EQ(pathFor("configfile.txt", 512), "(refused)");
    EXPECT_EQ(pathFor("configfile.txt", 1023), "(refused)");
    EXPECT_EQ(MW_GetFileDirectorAndName(nullptr, buf, sizeof buf), 0);

    // A long directory: the buffer must hold twice its length, and the whole path.
    static const std::string longDirectory = "/" + std::string(599, 'd') + "/";
    // 601 characters. The 615-character path would fit in 1024 bytes, but twice the directory is
    // 1202, so only the doubling rule refuses it.
    MW_SetFilePath(longDirectory.c_str());
    EXPECT_EQ(pathFor("configfile.txt", 1024), "(refused)") << "below twice the directory's length";
    EXPECT_EQ(pathFor("configfile.txt", 1202), longDirectory + "configfile.txt");
    static const std::string midDirectory = "/" + std::string(498, 'm') + "/";
    MW_SetFilePath(midDirectory.c_str());
    // The directory has 500 characters, so 1024 passes the doubling rule. 523 more make a path of
    // 1023, which with its terminator fills the buffer exactly; one more "n" leaves no room for
    // the terminator.
    const std::string fits(1023 - midDirectory.size(), 'n');
    EXPECT_EQ(pathFor(fits.c_str(), 1024), midDirectory + fits);
    const std::string tooLong = fits + "n";
    EXPECT_EQ(pathFor(tooLong.c_str(), 1024), "(refused)") << "a path longer than the buffer";
}

// The task names that MW_Init's modules create, in the order of their steps.
const std::vector<std::string> kTasksInStartOrder = {
    "apptimer", "tuner", "ccamsg", "Search", "psisi", "pes", "epg_PFA", "epg_PFO", "epg_Sch", "epg_manage",
    "Monitorpsisi", "play", "zapper", "sas_upgrade", "ST_0", "ST_1", "ST_2", "ST_3", "ST_4"};
// The "have run" texts of the same modules on a second call (the trace modules of the version
// monitor and the upgrade print nothing at their start level).
const std::vector<std::string> kHaveRunInStartOrder = {
    "TIMER_Init() have run\r\n", "Tuner_Init() have run\r\n",   "SEARCH_Init() have run\r\n", "PSISI_Init() have run\r\n",
    "PES_Init() have run\r\n",   "CHANNEL_Init() have run\r\n", "PLAY_Init() have run\r\n",  "ZAPPER_Init() have run\r\n"};

// Takes the text between the marker and the next comma. Without a comma the count becomes huge and
// substr stops at the end of the text.
std::vector<std::string> createdTasks(const zeb::test::TraceCapture &trace) {
    const std::string marker = "KS_CreateTask() - name=";
    std::vector<std::string> names;
    for (const std::string &text : trace.texts()) {
        const size_t at = text.find(marker);
        if (at == std::string::npos) continue;
        const size_t begin = at + marker.size();
        names.push_back(text.substr(begin, text.find(',', begin) - begin));
    }
    return names;
}

std::vector<std::string> haveRunTexts(const zeb::test::TraceCapture &trace) {
    std::vector<std::string> texts;
    for (const std::string &text : trace.texts()) {
        if (text.find("have run") != std::string::npos) texts.push_back(text);
    }
    return texts;
}

TEST(MiddlewareInit, StartsTheModulesInOrderAndNothingTwice) {
    ASSERT_EQ(EVENT_Init(), 0);
    zeb::test::TraceCapture trace;
    MW_Init();
    EXPECT_EQ(createdTasks(trace), kTasksInStartOrder);
    EXPECT_TRUE(haveRunTexts(trace).empty());

    trace.clear();
    MW_Init();
    EXPECT_TRUE(createdTasks(trace).empty());
    EXPECT_EQ(haveRunTexts(trace), kHaveRunInStartOrder);
}

// Global because the callback is a plain function without captures. A second set_value would
// throw, so the callback may run only once.
std::promise<void> g_delivered;
void lastOfEventSeven(u32, u32, void *, const void *, u32) { g_delivered.set_value(); }

TEST(MiddlewareInit, StickHandlersActOnlyForModuleThreeAndTheirOwnEvent) {
    ASSERT_EQ(EVENT_Init(), 0);
    MW_Init();
    // The same functions registered in other cells must stay silent.
    ASSERT_EQ(EVENT_RegisterNotifyCallback(MW_DongleOutNotify, nullptr, EVENT_MODULE_UI, EVENT_STICK_REMOVE), 0);
    ASSERT_EQ(EVENT_RegisterNotifyCallback(MW_DongleOutNotify, nullptr, EVENT_MODULE_MIDDLEWARE, EVENT_STICK_INSERT), 0);
    ASSERT_EQ(EVENT_RegisterNotifyCallback(MW_DongleSasReadyNotify, nullptr, EVENT_MODULE_UI, EVENT_STICK_READY), 0);
    // The end marker: highest module cell, last event sent. The wait below relies on events and
    // modules being served in that order, so that the counts are read after the other handlers
    // have run.
    ASSERT_EQ(EVENT_RegisterNotifyCallback(lastOfEventSeven, nullptr, EVENT_MAX_MODULES - 1, EVENT_STICK_READY), 0);
    ks_trace_set_level(kEventTraceModule, KS_TRACE_NOTIFY);
    zeb::test::TraceCapture trace;

    ASSERT_EQ(EVENT_SendEvent(EVENT_STICK_INSERT, nullptr, 0), 1);
    ASSERT_EQ(EVENT_SendEvent(EVENT_STICK_REMOVE, nullptr, 0), 1);
    ASSERT_EQ(EVENT_SendEvent(EVENT_STICK_READY, nullptr, 0), 1);
    ASSERT_EQ(g_delivered.get_future().wait_for(5s), std::future_status::ready);

    // The one text comes from the registration made by MW_Init; a handler that ignored its module
    // or event would raise the count through the extra cells.
    EXPECT_EQ(trace.count("MW_DongleOutNotify() - stick removed\r\n"), 1u);
    EXPECT_EQ(trace.count("MW_DongleSasReadyNotify() - stick ready\r\n"), 1u);
}

}  // namespace
