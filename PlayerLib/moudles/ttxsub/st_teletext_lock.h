#pragma once
// Scoped hold of one of the component's semaphores (made through the OS-driver table).

#include "st_frame.h"

namespace ttx {

class ModuleLock {
public:
    explicit ModuleLock(void *sem) : sem_(sem) {
        if (sem_) module_SemaphoreGet(sem_, -1);
    }
    ~ModuleLock() {
        if (sem_) module_SemaphoreRelease(sem_);
    }
    ModuleLock(const ModuleLock &) = delete;
    ModuleLock &operator=(const ModuleLock &) = delete;

private:
    void *sem_;
};

}  // namespace ttx
