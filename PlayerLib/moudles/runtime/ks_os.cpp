#include "ks_os.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <ctime>
#include <limits.h>
#include <memory>
#include <new>
#include <mutex>
#include <vector>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "ks_trace.h"

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_TASK;

// ---- thread ids ----

std::atomic<u32> g_nextThreadId{0x55AA};

struct ThreadStart {
    KS_ThreadFunc_t fn;
    void *arg;
};

void *threadTrampoline(void *raw) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart *>(raw));
    start->fn(start->arg);
    return nullptr;
}

KS_ThreadHandle_t startThread(size_t stackBytes, KS_ThreadFunc_t fn, void *arg, u32 *id) {
    if (id) *id = 0;
    if (!fn) {
        diag_printf_error(kTraceModule, "KS_OsThreadCreate() - no thread function\r\n");
        return 0;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Below the system minimum the default stack stays in place.
    if (stackBytes >= static_cast<size_t>(PTHREAD_STACK_MIN)) pthread_attr_setstacksize(&attr, stackBytes);

    // The id is known before the thread runs, so a task never sees its own id as 0.
    const u32 newId = g_nextThreadId.fetch_add(1);
    if (id) *id = newId;

    auto start = std::make_unique<ThreadStart>(ThreadStart{fn, arg});
    pthread_t handle{};
    const int rc = pthread_create(&handle, &attr, threadTrampoline, start.get());
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        diag_printf_critical(kTraceModule, "KS_OsThreadCreate() - pthread_create failed: %s\r\n", std::strerror(rc));
        if (id) *id = 0;
        return 0;
    }
    start.release();  // the trampoline owns it now
    return handle;
}

// ---- semaphores ----
//
// A semaphore is named by a u32: the low 20 bits are its slot + 1, the upper 12 bits a generation
// that changes on destroy, so a stale name is refused instead of touching a reused slot.
// Slots live in chunks that are never freed, so a name is resolved without a global lock.

constexpr u32 kSlotBits = 20;
constexpr u32 kSlotMask = (1u << kSlotBits) - 1;
constexpr u32 kChunkSize = 1024;
constexpr u32 kMaxChunks = (kSlotMask + 1) / kChunkSize;

// A blocked thread's place in a semaphore's FIFO. The thread sleeps on its node's state word, which
// the releaser sets under the semaphore's lock and wakes after dropping it: the woken thread reads
// its grant without taking that lock again. Nodes come from a pool and are never freed, so a late
// wake that reaches a node's next user is only a spurious wake-up.
enum WaiterState : u32 { kWaiting = 0, kGranted = 1, kAborted = 2 };

struct Waiter {
    std::atomic<u32> state{kWaiting};
    Waiter *next = nullptr;
    Waiter *nextFree = nullptr;
};

void wakeWaiter(Waiter *w) {
    syscall(SYS_futex, reinterpret_cast<u32 *>(&w->state), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// Sleeps while the node is still waiting, at most until the deadline (none for KS_WAIT_FOREVER);
// returns its state when woken or at the deadline.
u32 sleepOnWaiter(Waiter &self, u32 timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline =
        timeoutMs == KS_WAIT_FOREVER ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const u32 state = self.state.load(std::memory_order_acquire);
        if (state != kWaiting) return state;
        struct timespec left{};
        struct timespec *limit = nullptr;
        if (deadline != Clock::time_point::max()) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
            if (ns <= 0) return kWaiting;
            left.tv_sec = static_cast<time_t>(ns / 1000000000);
            left.tv_nsec = static_cast<long>(ns % 1000000000);
            limit = &left;
        }
        syscall(SYS_futex, reinterpret_cast<u32 *>(&self.state), FUTEX_WAIT_PRIVATE, u32{kWaiting}, limit, nullptr, 0);
    }
}

class WaiterPool {
public:
    Waiter *acquire() {
        std::lock_guard<std::mutex> guard(lock_);
        if (free_) {
            Waiter *w = free_;
            free_ = w->nextFree;
            return w;
        }
        nodes_.emplace_back();
        return &nodes_.back();
    }
    void release(Waiter *w) {
        std::lock_guard<std::mutex> guard(lock_);
        w->nextFree = free_;
        free_ = w;
    }

private:
    std::mutex lock_;
    std::deque<Waiter> nodes_;  // stable addresses
    Waiter *free_ = nullptr;
};

WaiterPool &waiterPool() {
    // Outlives every thread, also during static destruction at process exit.
    alignas(WaiterPool) static unsigned char storage[sizeof(WaiterPool)];
    static WaiterPool *pool = ::new (storage) WaiterPool();
    return *pool;
}

// One node per thread: a thread waits on one semaphore at a time.
struct ThreadWaiter {
    Waiter *node = waiterPool().acquire();
    ~ThreadWaiter() { waiterPool().release(node); }
};
thread_local ThreadWaiter t_waiter;

struct Semaphore {
    std::mutex lock;
    std::atomic<u32> name{0};  // the live name, 0 when free
    u32 count = 0;
    Waiter *head = nullptr;  // FIFO of blocked waiters
    Waiter *tail = nullptr;
};

struct SemaphoreChunk {
    Semaphore slots[kChunkSize];
};

// Tasks never end, so the registry must outlive static destruction: it is built once and never
// destroyed.
struct Registry {
    std::atomic<SemaphoreChunk *> chunks[kMaxChunks];
    std::mutex lock;  // guards the free list, the generations and chunk creation
    std::vector<u32> freeSlots;
    std::vector<u16> generations;  // per slot
    u32 usedSlots = 0;
};

Registry &registry() {
    alignas(Registry) static unsigned char storage[sizeof(Registry)];
    static Registry *instance = ::new (storage) Registry();
    return *instance;
}

Semaphore *slotOf(u32 index) {
    SemaphoreChunk *chunk = registry().chunks[index / kChunkSize].load(std::memory_order_acquire);
    return chunk ? &chunk->slots[index % kChunkSize] : nullptr;
}

Semaphore *resolve(const KS_Sem_t *sem) {
    if (!sem || *sem == 0) return nullptr;
    const u32 name = *sem;
    const u32 index = (name & kSlotMask) - 1;
    if (index >= kMaxChunks * kChunkSize) return nullptr;
    Semaphore *s = slotOf(index);
    if (!s || s->name.load(std::memory_order_acquire) != name) return nullptr;
    return s;
}

u32 createSemaphore(u32 count) {
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    u32 index;
    if (!r.freeSlots.empty()) {
        index = r.freeSlots.back();
        r.freeSlots.pop_back();
    } else {
        if (r.usedSlots >= kMaxChunks * kChunkSize - 1) return 0;
        index = r.usedSlots++;
        if (index % kChunkSize == 0) {
            // Chunks live as long as the registry.
            r.chunks[index / kChunkSize].store(::new SemaphoreChunk(), std::memory_order_release);
        }
        r.generations.push_back(0);
    }
    const u32 generation = (r.generations[index] + 1u) & ((1u << (32 - kSlotBits)) - 1);
    r.generations[index] = static_cast<u16>(generation);
    const u32 name = (generation << kSlotBits) | (index + 1);
    Semaphore *s = slotOf(index);
    {
        std::lock_guard<std::mutex> slotGuard(s->lock);
        s->count = count;
        s->head = s->tail = nullptr;
        s->name.store(name, std::memory_order_release);
    }
    return name;
}

void unlinkWaiter(Semaphore *s, Waiter *w) {
    Waiter *prev = nullptr;
    for (Waiter *it = s->head; it; prev = it, it = it->next) {
        if (it != w) continue;
        if (prev) prev->next = it->next; else s->head = it->next;
        if (s->tail == it) s->tail = prev;
        return;
    }
}

std::once_flag g_tickOnce;
u64 g_tickBase = 0;

}  // namespace

extern "C" {

KS_ThreadHandle_t KS_OsThreadCreate(u32 stackWords, KS_ThreadFunc_t fn, void *arg, int, u32 *id) {
    return startThread(static_cast<size_t>(stackWords) * 4u, fn, arg, id);
}

KS_ThreadHandle_t KS_OsHighThreadCreate(u32, KS_ThreadFunc_t fn, void *, int, u32 *id) {
    return startThread(0, fn, nullptr, id);
}

int KS_OsThreadDestroy(KS_ThreadHandle_t handle) { return pthread_cancel(handle); }

int KS_OsThreadJoin(KS_ThreadHandle_t handle) { return pthread_join(handle, nullptr); }

KS_ThreadHandle_t KS_OsThreadGetCurId(void) { return pthread_self(); }

void KS_OsThreadSleep(int ms) {
    if (ms <= 0) return;
    struct timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

int KS_OsSetPriority(void) { return 0; }

void KS_OsSemCreate(KS_Sem_t *sem, const char *, u32 count) {
    if (!sem) return;
    *sem = createSemaphore(count);
    if (*sem == 0) {
        // Nothing in the middleware can run on without its semaphores.
        std::fputs("KS_OsSemCreate() - out of semaphores\n", stderr);
        std::abort();
    }
}

void KS_OsSemCreateEx(KS_Sem_t *sem, const char *name, u32 count) { KS_OsSemCreate(sem, name, count); }

void KS_OsSemDestroy(KS_Sem_t *sem) {
    Semaphore *s = resolve(sem);
    if (!s) return;
    const u32 index = (*sem & kSlotMask) - 1;
    {
        std::lock_guard<std::mutex> slotGuard(s->lock);
        if (s->name.load(std::memory_order_relaxed) != *sem) return;
        s->name.store(0, std::memory_order_release);
        for (Waiter *w = s->head; w;) {
            Waiter *next = w->next;  // read first: the woken thread may reuse its node at once
            w->state.store(kAborted, std::memory_order_release);
            wakeWaiter(w);
            w = next;
        }
        s->head = s->tail = nullptr;
    }
    {
        std::lock_guard<std::mutex> guard(registry().lock);
        registry().freeSlots.push_back(index);
    }
    *sem = 0;
}

int KS_OsSemWait(KS_Sem_t *sem, u32 timeoutMs) {
    Semaphore *s = resolve(sem);
    if (!s) return 0;
    std::unique_lock<std::mutex> guard(s->lock);
    if (s->name.load(std::memory_order_relaxed) != *sem) return 0;
    if (s->count > 0 && !s->head) {
        --s->count;
        return 1;
    }
    if (timeoutMs == 0) return 0;

    Waiter &self = *t_waiter.node;
    self.state.store(kWaiting, std::memory_order_relaxed);
    self.next = nullptr;
    if (s->tail) s->tail->next = &self; else s->head = &self;
    s->tail = &self;
    guard.unlock();
    if (sleepOnWaiter(self, timeoutMs) == kWaiting) {
        // At the deadline: a grant or an abort that came meanwhile still counts; else leave the FIFO.
        guard.lock();
        if (self.state.load(std::memory_order_acquire) == kWaiting) {
            unlinkWaiter(s, &self);
            return 0;
        }
    }
    return self.state.load(std::memory_order_acquire) == kGranted ? 1 : 0;
}

int KS_OsSemRelease(KS_Sem_t *sem) {
    Semaphore *s = resolve(sem);
    if (!s) return -1;
    Waiter *woken = nullptr;
    {
        std::lock_guard<std::mutex> guard(s->lock);
        if (s->name.load(std::memory_order_relaxed) != *sem) return -1;
        if (Waiter *w = s->head) {
            // Hand the count straight to the oldest waiter: first in, first out.
            s->head = w->next;
            if (!s->head) s->tail = nullptr;
            w->state.store(kGranted, std::memory_order_release);
            woken = w;
        } else {
            ++s->count;
        }
    }
    if (woken) wakeWaiter(woken);
    return 0;
}

int KS_OsMutexInit(pthread_mutex_t *mutex) { return pthread_mutex_init(mutex, nullptr); }

u64 KS_OsMsecCountGet(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<u64>(ts.tv_sec) * 1000u + static_cast<u64>(ts.tv_nsec) / 1000000u;
}

u64 KS_OsTickCountGet(void) {
    std::call_once(g_tickOnce, [] { g_tickBase = KS_OsMsecCountGet(); });
    return KS_OsMsecCountGet() - g_tickBase;
}

void CoutTimeStamp(void) {
    const u64 ms = KS_OsTickCountGet();
    std::printf("[%02ld:%02ld:%03ldms]", static_cast<long>(ms / 60000 % 60), static_cast<long>(ms / 1000 % 60),
                static_cast<long>(ms % 1000));
}

int KS_OsWallTimeGet(KS_WallTime_t *now) {
    if (!now) return 0;
    const time_t t = time(nullptr);
    struct tm local;
    localtime_r(&t, &local);
    now->year = local.tm_year + 1900;
    now->month = local.tm_mon + 1;
    now->day = local.tm_mday;
    now->weekday = local.tm_wday;
    now->hour = local.tm_hour;
    now->minute = local.tm_min;
    now->second = local.tm_sec;
    return 0;
}

void *KS_OsMemAllocate(u32 size) { return std::malloc(size); }

void KS_OsMemFree(void *p) { std::free(p); }

void *KS_OsMemRealloc(void *p, u32 size) { return std::realloc(p, size); }

}  // extern "C"
