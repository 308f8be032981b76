// The program's entry: the application object, the start, the event loop and the stop.

#include <malloc.h>

#include <memory>

#include "globalapplication.h"
#include "programstart.h"
#include "zebplayer.h"

namespace {

// Pictures, fifos and decoder buffers of hundreds of KB to a few MB come and go on many threads.
// glibc gives each thread a pool of its own and, once a mapped block is freed, takes blocks up to
// 32 MB into those pools, where freed pictures stay resident: HD playback grew by 24 MB between its
// first and fifth minute. With a fixed threshold such blocks are mapped alone and returned when
// freed, and two pools serve threads that mostly wait.
constexpr int kMappedBlockBytes = 128 * 1024;
constexpr int kAllocatorPools = 2;

void boundAllocator() {
    mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
    mallopt(M_ARENA_MAX, kAllocatorPools);
}

}  // namespace

int main(int argc, char *argv[]) {
    // Before any thread starts.
    boundAllocator();
    int code = 0;
    {
        SetProgramSurfaceFormat();
        GlobalApplication application(argc, argv);
        std::unique_ptr<ZebPlayer> window;
        code = ProgramStart(argc, argv, window);
        if (code == 0) {
            application.exec();
            ProgramStop(window);
        }
    }
    // The middleware's tasks end with the process; static destructors must not run under them.
    ProgramExit(code);
}
