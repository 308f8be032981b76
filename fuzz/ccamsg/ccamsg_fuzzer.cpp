// Input byte 0 even: the rest is an operator message for the "ccamsg" check. Odd: the rest is the
// content of "ccamsg.bin", which is then restored and read through every lookup.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ccamsg.h"
#include "ccamsg_file.h"
#include "ks_trace.h"
#include "mw_startup.h"

namespace {
std::string g_folder;

void removeFolder() {
    std::remove((g_folder + CCAMSG_FILE_NAME).c_str());
    rmdir(g_folder.c_str());
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    for (u32 module = 0; module < KS_TRACE_MODULES; ++module) ks_trace_set_level(module, 0);
    // The store is written and synced for every input: in memory where there is such a folder,
    // as a sync to disk would take most of each run.
    char pattern[] = "/dev/shm/ccamsg_fuzz.XXXXXX";
    char fallback[] = "/tmp/ccamsg_fuzz.XXXXXX";
    const bool inMemory = access("/dev/shm", W_OK) == 0 && mkdtemp(pattern);
    if (!inMemory && !mkdtemp(fallback)) std::abort();
    g_folder = std::string(inMemory ? pattern : fallback) + "/";
    std::atexit(removeFolder);
    MW_SetFilePath(g_folder.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    // An exact-size copy, so any read past the message is caught.
    const std::vector<uint8_t> body(data + 1, data + size);
    if ((data[0] & 1) == 0) {
        CCAMsg_Parse(body.data(), static_cast<u32>(body.size()));
        return 0;
    }
    const std::string path = g_folder + CCAMSG_FILE_NAME;
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    std::fwrite(body.data(), 1, body.size(), file);
    std::fclose(file);
    if (ccamsg::prepareFile() != 0) std::abort();
    u32 value = 0;
    for (u32 option = MSG_OPT_GET_MSG_CNT_ALL; option <= MSG_OPT_GET_MSG_CNT_FORCED_NOT_READ; ++option) {
        CCAMsg_File_Option(option, &value);
    }
    IrdMsgInfo_t record;
    for (u32 n = 0; n < CCAMSG_MAX_MSG; ++n) {
        if (CCAMsg_File_GetMessage(&record, n) == 0 &&
            (record.m_wDataLen > CCAMSG_MAX_TEXT || record.m_bStatus > CCAMSG_STATUS_READ)) {
            std::abort();  // the user interface would read past the text
        }
    }
    CCAMsg_GetNextMessage(CCAMSG_CLASS_NORMAL, &record);
    CCAMsg_GetNextMessage(CCAMSG_CLASS_FORCED, &record);
    u32 index = data[0] >> 4;
    CCAMsg_File_Option(MSG_OPT_ERASE_ONE_MSG, &index);
    return 0;
}
