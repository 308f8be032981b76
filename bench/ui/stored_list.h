#pragma once
// What the benchmarks that start the player on a stored channel list share: the home that holds the
// list as the wizard saves it, the click on the get-started page's button, and reading a log.

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "program_start.h"

namespace zeb::bench {

inline std::string readText(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeText(const std::filesystem::path &path, const std::string &text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A home whose player has one stored list in use, as the wizard leaves it: the scan's
// channellist.txt and the custom and deleted list files of the save (copied from `saved`, under the
// list folder `leaf`). Without the custom list the window shows no channel, and its get-started
// button never becomes usable.
inline void storeList(const std::filesystem::path &home, const std::filesystem::path &saved, const std::string &leaf) {
    namespace fs = std::filesystem;
    const fs::path data = home / "data" / "ZebPlayer" / "Brivo Vidlet Player";
    const fs::path folder = data / "ChannelList" / leaf;
    fs::create_directories(folder);
    for (const auto &file : fs::directory_iterator(saved)) {
        fs::copy_file(file.path(), folder / file.path().filename());
    }
    const std::string path = folder.string() + "/";
    writeText(data / "Configure" / "ChannelListName.json", "[{\"Wohnzimmer\":\"" + path + "\"}]");
    writeText(data / "Configure" / "Config.ini", "[CurrentChannelListConfig]\nCurrentChannelList=" + path + "\n");
}

class GetStartedClicker : public MapWatcher {
public:
    // A click where the get-started page has its button: centred, 645 of the main window's 778
    // lines down. The main window is the largest top-level window shown.
    void clickGetStarted() {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
        if (!tree) return;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        int bestArea = 0;
        int16_t x = 0, y = 0;
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
            const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (!shown) continue;
            xcb_get_geometry_reply_t *geometry =
                xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, children[i]), nullptr);
            if (!geometry) continue;
            const int area = geometry->width * geometry->height;
            if (area > bestArea) {
                bestArea = area;
                x = static_cast<int16_t>(geometry->x + geometry->width / 2);
                y = static_cast<int16_t>(geometry->y + geometry->height * 645 / 778);
            }
            std::free(geometry);
        }
        std::free(tree);
        if (!bestArea) return;
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, x, y, 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(connection_);
    }
};

}  // namespace zeb::bench
