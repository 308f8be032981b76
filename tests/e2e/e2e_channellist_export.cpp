// Scans the demo set and leaves its "channellist.txt" in E2E_CHANNELLIST_EXPORT_DIR, where the
// application's list-file tests take their service records from (a ctest fixture).

#include <filesystem>

#include "e2e_fixture.h"
#include "search.h"

namespace e2e {
namespace {

class ChannelListExport : public MiddlewareTest {};

TEST_F(ChannelListExport, TheDemoSetScanWritesItsChannelList) {
    const std::filesystem::path folder(E2E_CHANNELLIST_EXPORT_DIR);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    start(E2E_DEMO_FOLDER);
    // No list there yet: the scan's list is saved there.
    searchCmd(SEARCH_CMD_LOAD_CHANNEL_LIST, folder.string() + "/");
    ASSERT_TRUE(scanAll());
    const std::string file = (folder / "channellist.txt").string();
    ASSERT_TRUE(zeb::test::eventually([&] { return zeb::test::readFile(file).size() > 12; }, kStickWaitMs));
}

}  // namespace
}  // namespace e2e
