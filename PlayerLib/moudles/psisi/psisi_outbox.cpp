/*
 * Passes each message to its receiver's command entry, then to the observer if one is set. While a
 * HeldPosts lives on the posting thread, post() queues messages in that thread's own list instead.
 * The end of the outermost HeldPosts sends them in order.
 */
#include "psisi_outbox.h"

#include <memory>
#include <mutex>
#include <vector>

#include "epg.h"
#include "psisi_monitor.h"
#include "search.h"
#include "zapper.h"

namespace zeb::psisi {

namespace {

// Guards the observer; taken alone, and not held while it runs.
std::mutex g_observerLock;
std::shared_ptr<const Observer> g_observer;

struct Held {
    Receiver receiver;
    u32 command;
    u32 param;
    std::vector<u8> bytes;
};
// The posts of this thread held by the HeldPosts alive on it (t_holding of them).
thread_local int t_holding = 0;
thread_local std::vector<Held> t_held;

void send(Receiver receiver, u32 command, u32 param, const void *data, u32 length) {
    switch (receiver) {
    case Receiver::Scan: SEARCH_SendCmd(command, data, length); break;
    case Receiver::Zapper: ZAPPER_SendMsg(command, data, length); break;
    case Receiver::Monitor: MONITOR_PsisiSendCmd(command, data, length); break;
    case Receiver::Epg: EPG_SendCmd(param, command, static_cast<const u8 *>(data), length); break;
    }
    std::shared_ptr<const Observer> observer;
    {
        std::lock_guard<std::mutex> guard(g_observerLock);
        observer = g_observer;
    }
    // Works on the copy taken under the lock, so the observer may itself call setObserver, and a
    // replaced one lives until this call returns.
    if (observer) (*observer)(receiver, command, param, static_cast<const u8 *>(data), length);
}

}  // namespace

void post(Receiver receiver, u32 command, u32 param, const void *data, u32 length) {
    if (t_holding > 0) {
        const auto *bytes = static_cast<const u8 *>(data);
        // Null data is held as an empty message, whatever length says.
        t_held.push_back({receiver, command, param, bytes ? std::vector<u8>(bytes, bytes + length) : std::vector<u8>()});
        return;
    }
    send(receiver, command, param, data, length);
}

HeldPosts::HeldPosts() { ++t_holding; }

HeldPosts::~HeldPosts() {
    // With two nested, the inner end takes the count from 2 to 1 and sends nothing.
    if (--t_holding > 0) return;
    std::vector<Held> held;
    // Swapped out first, so a HeldPosts used by a receiver during the loop cannot change the list
    // being walked.
    held.swap(t_held);
    for (const Held &h : held) send(h.receiver, h.command, h.param, h.bytes.data(), static_cast<u32>(h.bytes.size()));
}

void setObserver(Observer observer) {
    auto next = observer ? std::make_shared<const Observer>(std::move(observer)) : nullptr;
    std::lock_guard<std::mutex> guard(g_observerLock);
    g_observer = std::move(next);
}

}  // namespace zeb::psisi
