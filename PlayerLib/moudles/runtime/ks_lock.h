#pragma once
// Holds a KS semaphore used as a lock (count 1) for the current scope.

#include "ks_os.h"

namespace zeb {

class SemLock {
public:
    explicit SemLock(KS_Sem_t *sem) : sem_(sem), held_(KS_OsSemWait(sem, KS_WAIT_FOREVER) == 1) {}
    ~SemLock() {
        if (held_) KS_OsSemRelease(sem_);
    }
    SemLock(const SemLock &) = delete;
    SemLock &operator=(const SemLock &) = delete;
    // False only when the semaphore does not exist (never created or destroyed).
    bool held() const { return held_; }

private:
    KS_Sem_t *sem_;
    bool held_;
};

}  // namespace zeb
