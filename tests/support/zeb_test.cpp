#include "zeb_test.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace zeb::test {

std::string streamPath(const std::string &name) {
    const char *dir = std::getenv("ZEB_STREAMS_DIR");
    const fs::path base = dir && *dir ? fs::path(dir) : fs::path(ZEB_SOURCE_DIR).parent_path() / "shared" / "streams";
    const fs::path path = base / name;
    std::error_code ec;
    return fs::exists(path, ec) ? path.string() : std::string();
}

std::string sourcePath(const std::string &relative) {
    return (fs::path(ZEB_SOURCE_DIR) / relative).string();
}

TempDir::TempDir() {
    const char *base = std::getenv("ZEB_TEST_TMP");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/zebtest-XXXXXX";
    fs::create_directories(fs::path(templ).parent_path());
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
