#include "psisi_outbox.h"

#include <memory>
#include <mutex>

#include "psisi_monitor.h"
#include "search.h"
#include "zapper.h"

namespace zeb::psisi {

namespace {

// Guards the observer; taken alone, and not held while it runs.
std::mutex g_observerLock;
std::shared_ptr<const Observer> g_observer;

}  // namespace

void post(Receiver receiver, u32 command, u32 param, const void *data, u32 length) {
    switch (receiver) {
    case Receiver::Scan: SEARCH_SendCmd(command, data, length); break;
    case Receiver::Zapper: ZAPPER_SendMsg(command, data, length); break;
    case Receiver::Monitor: MONITOR_PsisiSendCmd(command, data, length); break;
    case Receiver::Epg: break;
    }
    std::shared_ptr<const Observer> observer;
    {
        std::lock_guard<std::mutex> guard(g_observerLock);
        observer = g_observer;
    }
    if (observer) (*observer)(receiver, command, param, static_cast<const u8 *>(data), length);
}

void setObserver(Observer observer) {
    auto next = observer ? std::make_shared<const Observer>(std::move(observer)) : nullptr;
    std::lock_guard<std::mutex> guard(g_observerLock);
    g_observer = std::move(next);
}

}  // namespace zeb::psisi
