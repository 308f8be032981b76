#pragma once
// Byte buffers from the middleware's allocator, freed when their owner goes. A failed allocation
// gives an empty buffer, which callers treat as "no memory".

#include <memory>

#include "ks_task.h"

namespace zeb {

struct KsFree {
    void operator()(u8 *p) const { KS_Free(p); }
};

using TsBuffer = std::unique_ptr<u8[], KsFree>;

inline TsBuffer allocateTsBuffer(u32 size) { return TsBuffer(static_cast<u8 *>(KS_Malloc(static_cast<int>(size)))); }

}  // namespace zeb
