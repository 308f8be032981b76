/*
 * Finds captures and source files for tests and gives them scratch folders. streamPath() looks in
 * streamsDir(), returns an empty path when the folder or the file is missing, and has
 * noteCapture() log the outcome either way. An environment variable that is set but empty counts
 * as unset.
 */
#include "zeb_test.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace zeb::test {

namespace {

// One line per call: the test, "ran" or "skipped", and why.
void noteCapture(const std::string &outcome) {
    const char *tmp = std::getenv("ZEB_TEST_TMP");
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test gtest has no current test, so there is no name to log.
    if (!tmp || !*tmp || !test) return;
    std::ostringstream line;
    line << test->test_suite_name() << '.' << test->name() << ' ' << outcome << '\n';
    std::ofstream(fs::path(tmp) / "capture-tests.log", std::ios::app) << line.str();
}

}  // namespace

std::string streamsDir() {
    const char *fromEnvironment = std::getenv("ZEB_STREAMS_DIR");
    return fromEnvironment && *fromEnvironment ? fromEnvironment : ZEB_STREAMS_DIR;
}

std::string streamPath(const std::string &name) {
    const fs::path dir = fs::path(streamsDir()).lexically_normal();
    // The error_code overloads make a path that cannot be examined count as absent instead of
    // throwing.
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        noteCapture("skipped no folder " + dir.string());
        return {};
    }
    const fs::path path = dir / name;
    if (!fs::exists(path, ec)) {
        noteCapture("skipped no " + path.string());
        return {};
    }
    noteCapture("ran");
    return path.string();
}

std::string sourcePath(const std::string &relative) {
    return (fs::path(ZEB_SOURCE_DIR) / relative).string();
}

TempDir::TempDir() {
    const char *base = std::getenv("ZEB_TEST_TMP");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/zebtest-XXXXXX";
    // mkdtemp creates just the last folder of the path, so its parent has to exist first.
    fs::create_directories(fs::path(templ).parent_path());
    // mkdtemp writes the unique name over the X's in place. When it fails, path_ stays empty and
    // the destructor removes nothing.
    if (char *made = ::mkdtemp(templ.data())) path_ = made;
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace zeb::test
