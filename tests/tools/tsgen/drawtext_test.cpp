// Service names in drawtext: whatever characters a name holds, the picture shows the name as a
// text file read without expansions shows it, and the graph still builds.

#include "encodes.h"
#include "zeb_test.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

extern char **environ;

namespace zeb::tsgen {
namespace {

// One grey frame of the text drawn by `draw` (drawtext's options after the font); empty when
// ffmpeg fails.
std::string drawnFrame(const test::TempDir &dir, const Toolchain &tools, const std::string &draw) {
    const std::string font = tools.fontFile.empty() ? "font=Sans" : "fontfile=" + tools.fontFile;
    const std::string graph = "color=c=black:size=480x48:duration=1,drawtext=" + font + ":" + draw +
                              ":fontsize=20:fontcolor=white:x=4:y=14";
    const std::string out = dir.file("frame.gray");
    std::vector<std::string> argv{tools.ffmpeg, "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                  "-f", "lavfi", "-i", graph, "-frames:v", "1", "-pix_fmt", "gray", "-f", "rawvideo", out};
    std::vector<char *> args;
    for (std::string &a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::remove(out.c_str());
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return {};
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return test::readFile(out);
}

class DrawtextText : public ::testing::TestWithParam<std::string> {};

TEST_P(DrawtextText, DrawsTheNameAsItIs) {
    const test::TempDir dir;
    const Toolchain tools = findToolchain("ffmpeg", dir.path());
    const std::string name = GetParam();
    std::ofstream(dir.file("name.txt"), std::ios::binary) << name;
    const std::string fromFile = drawnFrame(dir, tools, "textfile=" + dir.file("name.txt") + ":expansion=none");
    ASSERT_EQ(fromFile.size(), 480u * 48u);
    const std::string fromText = drawnFrame(dir, tools, "text=" + drawtextText(name));
    ASSERT_EQ(fromText.size(), fromFile.size()) << "the graph did not build for " << name;
    EXPECT_TRUE(fromText == fromFile) << "drawn otherwise: " << name;
}

INSTANTIATE_TEST_SUITE_P(Names, DrawtextText,
                         ::testing::Values("Zeb Eins", "a=b", "Sport: Live", "it's", "back\\slash", "100%",
                                           "%{pts}", "[x],y;z", "'':=\\%'"));

}  // namespace
}  // namespace zeb::tsgen
