#pragma once
// The teletext locks shared between the decoder and the renderer. Plain mutexes: the page store is
// locked once per data unit, faster than the OS table's semaphores allow.

#include <mutex>

namespace ttx {

// module_screen_access: the two screen planes. Taken inside the page store's lock at most.
std::mutex &screenAccess();

}  // namespace ttx
