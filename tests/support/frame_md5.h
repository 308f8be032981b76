#pragma once
// ffmpeg's framemd5 output read back: the MD5 of each picture in display order.

#include <cstdio>
#include <string>
#include <vector>

namespace zeb::test {

inline std::vector<std::string> readFrameMd5(FILE *in) {
    std::vector<std::string> out;
    char line[512];
    while (std::fgets(line, sizeof line, in)) {
        if (line[0] == '#') continue;
        std::string text(line);
        const size_t comma = text.rfind(',');
        if (comma == std::string::npos) continue;
        std::string md5 = text.substr(comma + 1);
        md5.erase(0, md5.find_first_not_of(' '));
        md5.erase(md5.find_last_not_of(" \r\n") + 1);
        out.push_back(md5);
    }
    return out;
}

}  // namespace zeb::test
