#pragma once
// Where the PSI/SI module's messages to other modules leave it: table notices and found tunings to
// the scan ("Search"), the version monitor ("Monitorpsisi") and the zapper, and EIT sections to the
// EIT collection. Each receiver's command entry is called from here once its module is part of the
// middleware; an observer (tests) sees every message as it leaves.

#include <functional>

#include "ks_types.h"

namespace zeb::psisi {

enum class Receiver { Scan, Monitor, Zapper, Epg };

// command: the receiver's command or message number (for the EIT collection, its table type);
// param: the filter handle for EIT sections, else 0. The bytes are copied by the receiver.
void post(Receiver receiver, u32 command, u32 param, const void *data, u32 length);

// Holds the posts made on this thread while it lives and sends them, in their order, when it ends.
// The psisi task runs each parser inside one: a parser holds its table's slot while it posts, and a
// receiver whose queue is full may itself be waiting for that slot.
class HeldPosts {
public:
    HeldPosts();
    ~HeldPosts();
    HeldPosts(const HeldPosts &) = delete;
    HeldPosts &operator=(const HeldPosts &) = delete;
};

using Observer = std::function<void(Receiver receiver, u32 command, u32 param, const u8 *data, u32 length)>;
// Replaces the observer (empty: none). Called on the posting thread.
void setObserver(Observer observer);

}  // namespace zeb::psisi
