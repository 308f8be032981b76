/*
 * Plays the module's end of a common interface link. Host-side calls change the state under one
 * mutex and append to a single request queue, which the session layer empties with nextRequest and
 * answers through sessionAnswer, deliver and sessionClosed. The start-up order matters: a present
 * and attached module asks for the resource manager session first, the host's profile reply then
 * leads to the other opens, and an MMI script can run once its own session is answered. Methods
 * ending in Locked expect the caller to hold the mutex, which is not recursive, so they must not
 * call the public ones.
 */
#include "ci_module.h"

#include "frame_codec.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "vstick_control.h"

namespace vstick {

namespace {

// The module has a single connection, so each request carries this number.
constexpr unsigned kConnection = 1;

// Resource ids key the session, status and record maps. None of them is 0, which leaves 0 free to
// mean "no such session" in resourceOfLocked.
constexpr uint32_t kResourceManager = 0x00010041;
constexpr uint32_t kApplicationInfo = 0x00020041;
constexpr uint32_t kCaSupport = 0x00030041;
constexpr uint32_t kDateTime = 0x00240041;
constexpr uint32_t kHostControl = 0x00200041;
constexpr uint32_t kSas = 0x00961001;
constexpr uint32_t kMmi = 0x00400041;

// APDU tags take three bytes on the wire; encodeApdu writes the low 24 bits of these values.
constexpr uint32_t kProfileEnq = 0x9F8010;
constexpr uint32_t kProfileReply = 0x9F8011;
constexpr uint32_t kProfileChanged = 0x9F8012;
constexpr uint32_t kApplicationInfoEnq = 0x9F8020;
constexpr uint32_t kApplicationInfoTag = 0x9F8021;
constexpr uint32_t kCaInfoEnq = 0x9F8030;
constexpr uint32_t kCaInfo = 0x9F8031;
constexpr uint32_t kDateTimeEnq = 0x9F8440;
constexpr uint32_t kEnterMenu = 0x9F8022;
constexpr uint32_t kDisplayControl = 0x9F8801;
constexpr uint32_t kDisplayReply = 0x9F8802;
constexpr uint32_t kTextLast = 0x9F8803;
constexpr uint32_t kEnq = 0x9F8807;
constexpr uint32_t kAnsw = 0x9F8808;
constexpr uint32_t kMenuLast = 0x9F8809;
constexpr uint32_t kMenuAnsw = 0x9F880B;
constexpr uint32_t kListLast = 0x9F880C;
constexpr uint8_t kSetMmiMode = 0x01;
constexpr uint8_t kHighLevelMmi = 0x01;
constexpr uint32_t kSasConnectRqst = 0x9F9A00;
constexpr uint32_t kSasConnectCnf = 0x9F9A01;
constexpr uint32_t kSasAsyncMsg = 0x9F9A07;

// A connect request whose body has any other length gets no answer.
constexpr size_t kSasIdSize = 8;

// High byte first: 0x1234 becomes 12 34.
void putU16(std::vector<uint8_t> &out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void putU32(std::vector<uint8_t> &out, uint32_t v) {
    putU16(out, static_cast<uint16_t>(v >> 16));
    putU16(out, static_cast<uint16_t>(v));
}

// The APDU stays empty. Opens and disconnects pass session 0, since they have no session number to
// name.
CiRequest sessionRequest(int kind, uint32_t resource, unsigned session) {
    CiRequest request;
    request.kind = kind;
    request.connection = kConnection;
    request.resource = resource;
    request.session = session;
    return request;
}

}  // namespace

// The length field is one byte below 128 and otherwise a count byte followed by the length, high
// byte first. A body of 127 bytes gets 7F, one of 128 gets 81 80, and one of 300 gets 82 01 2C.
std::vector<uint8_t> encodeApdu(uint32_t tag, const std::vector<uint8_t> &body) {
    std::vector<uint8_t> out{static_cast<uint8_t>(tag >> 16), static_cast<uint8_t>(tag >> 8), static_cast<uint8_t>(tag)};
    const size_t n = body.size();
    if (n < 0x80) {
        out.push_back(static_cast<uint8_t>(n));
    } else {
        // Finds the fewest bytes that hold n: for 300, n >> 8 is 1 and n >> 16 is 0, so it stops
        // at 2.
        int bytes = 1;
        while (bytes < 4 && (n >> (8 * bytes)) != 0) ++bytes;
        out.push_back(static_cast<uint8_t>(0x80 | bytes));
        for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Pairs are appended to out as they are read, so those ahead of a malformed APDU remain there when
// the result is false. An empty block gives true and adds nothing.
bool decodeApdus(const uint8_t *data, size_t length, std::vector<std::pair<uint32_t, std::vector<uint8_t>>> &out) {
    size_t at = 0;
    while (at < length) {
        // The shortest APDU is three tag bytes and one length byte; this check covers the four
        // reads below.
        if (length - at < 4) return false;
        const uint32_t tag = (uint32_t{data[at]} << 16) | (uint32_t{data[at + 1]} << 8) | data[at + 2];
        at += 3;
        size_t bodyLength = data[at++];
        // With the top bit set, the low seven bits count the length bytes that follow: 82 01 2C
        // reads two bytes and gives 300. A count of 0 or above 4 is refused, and so is a field
        // that runs past the block.
        if (bodyLength & 0x80) {
            const size_t bytes = bodyLength & 0x7F;
            if (bytes == 0 || bytes > 4 || length - at < bytes) return false;
            bodyLength = 0;
            for (size_t i = 0; i < bytes; ++i) bodyLength = (bodyLength << 8) | data[at++];
        }
        // at never exceeds length here, so the subtraction cannot wrap, whereas at + bodyLength
        // might on a narrow size_t.
        if (length - at < bodyLength) return false;
        out.emplace_back(tag, std::vector<uint8_t>(data + at, data + at + bodyLength));
        at += bodyLength;
    }
    return true;
}

// The static holds a pointer, so no destructor takes the mutex and queue away at exit while a
// thread still waits in nextRequest.
CaModule &CaModule::instance() {
    static CaModule *module = new CaModule();  // used by host threads up to the process's end
    return *module;
}

// present_ and attached_ survive the reset, because they describe the stick and the session layer
// rather than the settings. If both are set, the first open request is queued again under the new
// settings.
void CaModule::configure(const CiConfig &cfg) {
    std::lock_guard<std::mutex> lock(lock_);
    cfg_ = cfg;
    connected_ = false;
    othersOpened_ = false;
    sasMessageNb_ = 0;
    mmiPage_ = kNoMmiPage;
    unaskedDone_ = false;
    unaskedPending_ = false;
    requests_.clear();
    sessions_.clear();
    statuses_.clear();
    received_.clear();
    if (present_ && attached_) connectLocked();
}

// On leaving, statuses_ and received_ are kept, so a test can still read what happened before the
// unplug; configure clears them.
void CaModule::present(bool there) {
    std::lock_guard<std::mutex> lock(lock_);
    present_ = there;
    if (there) {
        if (attached_) connectLocked();
        return;
    }
    if (!connected_) return;
    connected_ = false;
    othersOpened_ = false;
    sasMessageNb_ = 0;
    mmiPage_ = kNoMmiPage;
    sessions_.clear();
    // Requests nobody has taken yet belong to the lost connection. Clearing them first makes the
    // disconnect the next thing the session layer sees.
    requests_.clear();
    pushLocked(sessionRequest(VSTICK_CI_DISCONNECT, 0, 0));
}

// Attaching and plugging may come in either order; whichever comes second makes the connection.
// Repeated calls change nothing while connected.
void CaModule::attach() {
    std::lock_guard<std::mutex> lock(lock_);
    attached_ = true;
    if (present_) connectLocked();
}

// The module opens just the resource manager here. Its other sessions wait for the host's profile
// reply in onApduLocked.
void CaModule::connectLocked() {
    if (connected_ || !cfg_.module) return;
    connected_ = true;
    openLocked(kResourceManager);
}

// The session number is not known yet; it arrives with sessionAnswer, which enters it in
// sessions_.
void CaModule::openLocked(uint32_t resource) {
    pushLocked(sessionRequest(VSTICK_CI_OPEN, resource, 0));
}

void CaModule::pushLocked(CiRequest request) {
    requests_.push_back(std::move(request));
    requested_.notify_all();
}

// Without an open session to the resource the APDU is dropped silently, so callers need not check
// first.
void CaModule::sendLocked(uint32_t resource, uint32_t tag, const std::vector<uint8_t> &body) {
    const auto it = sessions_.find(resource);
    if (it == sessions_.end()) return;
    CiRequest apdu = sessionRequest(VSTICK_CI_APDU, resource, it->second);
    apdu.apdu = encodeApdu(tag, body);
    pushLocked(apdu);
}

// Waits at most waitMs for a request and gives them out oldest first. The wait releases the mutex,
// so other threads can queue meanwhile, and the predicate covers spurious wakeups as well as a
// request queued before the call.
bool CaModule::nextRequest(CiRequest &out, unsigned waitMs) {
    std::unique_lock<std::mutex> lock(lock_);
    if (!requested_.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return !requests_.empty(); })) {
        return false;
    }
    out = std::move(requests_.front());
    requests_.pop_front();
    return true;
}

// The status is stored before any check, so sessionStatus also reports refusals and answers that
// came after a disconnect.
void CaModule::sessionAnswer(uint32_t resource, unsigned session, int status) {
    std::lock_guard<std::mutex> lock(lock_);
    statuses_[resource] = status;
    // A second open refused while the first stands leaves the script running on the first.
    if (resource == kMmi && status != 0 && sessions_.count(kMmi) == 0) mmiPage_ = kNoMmiPage;
    // An answer that arrives after the connection dropped must not enter a session, or later sends
    // would use a dead number.
    if (status != 0 || !connected_) return;
    sessions_[resource] = session;
    // enterMenuLocked set the page before it asked for this session, so a page other than
    // kNoMmiPage means a script is waiting for it.
    if (resource == kMmi && mmiPage_ != kNoMmiPage) startMmiLocked();
    // A negative interval turns the date and time enquiry off; 0 is still sent.
    if (resource == kDateTime && cfg_.dateTimeInterval >= 0) {
        sendLocked(resource, kDateTimeEnq, {static_cast<uint8_t>(cfg_.dateTimeInterval)});
    }
}

uint32_t CaModule::resourceOfLocked(unsigned session) const {
    for (const auto &entry : sessions_) {
        if (entry.second == session) return entry.first;
    }
    return 0;
}

// The session number is all that names the resource, so data for an unknown or closed session is
// neither recorded nor answered.
void CaModule::deliver(unsigned session, const uint8_t *apdu, size_t length) {
    std::lock_guard<std::mutex> lock(lock_);
    const uint32_t resource = resourceOfLocked(session);
    if (resource == 0) return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - epoch_).count();
    // The block is recorded as it came, before decoding, so malformed data can be read back too. A
    // block with several APDUs makes one record.
    received_[resource].push_back(Received{static_cast<unsigned long long>(ms), std::vector<uint8_t>(apdu, apdu + length)});
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> apdus;
    // Complete APDUs ahead of a malformed one are still answered.
    decodeApdus(apdu, length, apdus);
    for (const auto &one : apdus) onApduLocked(resource, one.first, one.second);
}

// Replies go out on the session the APDU came from. Unknown tags are ignored.
void CaModule::onApduLocked(uint32_t resource, uint32_t tag, const std::vector<uint8_t> &body) {
    switch (tag) {
        case kProfileEnq: {
            std::vector<uint8_t> ids;
            for (uint32_t id : cfg_.resources) putU32(ids, id);
            sendLocked(resource, kProfileReply, ids);
            break;
        }
        // A change makes the module ask for the profile again; the host's answer then arrives as
        // kProfileReply.
        case kProfileChanged:
            sendLocked(resource, kProfileEnq, {});
            break;
        case kProfileReply:
            // The host's resources are known: the module opens its sessions to them.
            if (!othersOpened_) {
                // Set once per connection, so a later profile reply does not open the same
                // sessions a second time.
                othersOpened_ = true;
                for (uint32_t id : {kApplicationInfo, kCaSupport, kDateTime, kHostControl}) openLocked(id);
                if (!cfg_.sasApplications.empty()) openLocked(kSas);
                // Starts a script that caPmt had to put off. The exchange clears the flag, so a
                // later reply does not start it again.
                if (std::exchange(unaskedPending_, false)) enterMenuLocked();
            }
            break;
        case kApplicationInfoEnq: {
            // Body order: type in one byte, two 16-bit codes, the menu text's length in one byte,
            // then the text.
            std::vector<uint8_t> info{cfg_.applicationType};
            putU16(info, cfg_.applicationManufacturer);
            putU16(info, cfg_.manufacturerCode);
            info.push_back(static_cast<uint8_t>(cfg_.menu.size()));
            info.insert(info.end(), cfg_.menu.begin(), cfg_.menu.end());
            sendLocked(resource, kApplicationInfoTag, info);
            break;
        }
        case kCaInfoEnq: {
            std::vector<uint8_t> ids;
            for (uint16_t id : cfg_.caSystemIds) putU16(ids, id);
            sendLocked(resource, kCaInfo, ids);
            break;
        }
        case kEnterMenu:
            if (resource == kApplicationInfo) enterMenuLocked();
            break;
        case kDisplayReply:
            // The host takes high-level MMI: the script's first page.
            if (resource == kMmi && body.size() >= 2 && body[0] == kSetMmiMode && body[1] == kHighLevelMmi) {
                sendMmiPageLocked();
            }
            break;
        case kMenuAnsw:
        case kAnsw:
            // What the user answered is not looked at; any answer moves the script on. With two
            // pages, the second answer makes the index 2, past the end, and the session is closed.
            if (resource == kMmi && mmiPage_ != kNoMmiPage) {
                ++mmiPage_;
                sendMmiPageLocked();
            }
            break;
        case kSasConnectRqst: {
            if (body.size() != kSasIdSize) break;
            const std::string id(body.begin(), body.end());
            const auto &known = cfg_.sasApplications;
            std::vector<uint8_t> confirmation(body);
            // The confirmation repeats the 8-byte id and adds a ninth byte: 0 for an application
            // in the settings, 1 otherwise.
            confirmation.push_back(std::find(known.begin(), known.end(), id) != known.end() ? 0 : 1);
            sendLocked(resource, kSasConnectCnf, confirmation);
            break;
        }
        default:
            break;
    }
}

void CaModule::enterMenu() {
    std::lock_guard<std::mutex> lock(lock_);
    enterMenuLocked();
}

// Works once per configure. The negative test must precede the cast, because -1 as unsigned would
// be a large valid-looking number.
void CaModule::caPmt(unsigned programNumber) {
    std::lock_guard<std::mutex> lock(lock_);
    if (unaskedDone_ || cfg_.mmiOpenOnCaPmt < 0 || programNumber != static_cast<unsigned>(cfg_.mmiOpenOnCaPmt)) return;
    unaskedDone_ = true;
    if (sessionsStandLocked()) {
        enterMenuLocked();
    } else {
        unaskedPending_ = true;
    }
}

// True once the opens have been queued after the profile reply; the host may not have answered
// them yet.
bool CaModule::sessionsStandLocked() const { return connected_ && othersOpened_; }

// The page is set before the open so that sessionAnswer knows to start the script. A script
// already running goes back to its first page, on the same session.
void CaModule::enterMenuLocked() {
    if (!connected_ || cfg_.mmiPages.empty()) return;
    mmiPage_ = 0;
    if (sessions_.count(kMmi) != 0) {
        startMmiLocked();
    } else {
        openLocked(kMmi);
    }
}

// No page goes out yet: the host must first accept the display mode, and its kDisplayReply
// triggers the first one.
void CaModule::startMmiLocked() {
    mmiPage_ = 0;
    sendLocked(kMmi, kDisplayControl, {kSetMmiMode, kHighLevelMmi});
}

// kNoMmiPage is the largest size_t, so it also takes the closing branch.
void CaModule::sendMmiPageLocked() {
    if (mmiPage_ >= cfg_.mmiPages.size()) {
        // The script is done: the module closes its MMI session.
        mmiPage_ = kNoMmiPage;
        const auto it = sessions_.find(kMmi);
        if (it == sessions_.end()) return;
        // The request is built first, because erasing invalidates the iterator that holds the
        // session number.
        const CiRequest request = sessionRequest(VSTICK_CI_CLOSE, kMmi, it->second);
        sessions_.erase(it);
        pushLocked(request);
        return;
    }
    const MmiPage &page = cfg_.mmiPages[mmiPage_];
    const auto text = [](const std::string &t) { return encodeApdu(kTextLast, std::vector<uint8_t>(t.begin(), t.end())); };
    // An enquiry carries its text bare after two bytes, while menus and lists wrap each text as an
    // APDU of its own.
    if (page.kind == MmiPage::Enquiry) {
        std::vector<uint8_t> body{static_cast<uint8_t>(page.blind ? 1 : 0), page.answerLength};
        body.insert(body.end(), page.texts[0].begin(), page.texts[0].end());
        sendLocked(kMmi, kEnq, body);
        return;
    }
    // The count leaves out the first three texts: a page with five sends 2, followed by all five.
    std::vector<uint8_t> body{static_cast<uint8_t>(page.texts.size() - 3)};
    for (const std::string &t : page.texts) {
        const std::vector<uint8_t> one = text(t);
        body.insert(body.end(), one.begin(), one.end());
    }
    sendLocked(kMmi, page.kind == MmiPage::Menu ? kMenuLast : kListLast, body);
}

// Framing needs no shared state and is done before the lock. Returns -1 for a payload that is too
// long or when no SAS session is open.
int CaModule::sasPrivate(unsigned tag, const uint8_t *data, size_t length) {
    std::vector<uint8_t> payload(data, data + length);
    if (tag == kOperatorMessageTag) {
        // data: the destination, then the body; framed with their 12-bit length and a CRC-16.
        if (payload.empty() || payload.size() - 1 > kMaxOperatorBody) return -1;
        payload = buildOperatorMessage(payload[0], std::vector<uint8_t>(payload.begin() + 1, payload.end()));
    }
    // The 16-bit outer length also counts the inner tag and length, four bytes, so the payload may
    // have at most 65531.
    if (payload.size() > 0xFFFF - 4) return -1;
    std::lock_guard<std::mutex> lock(lock_);
    if (sessions_.count(kSas) == 0) return -1;
    // The number advances only for messages that are sent, and wraps from 255 to 0. For a payload
    // of 10 bytes, the number is followed by 00 0E, the tag, 00 0A and the payload.
    std::vector<uint8_t> body{sasMessageNb_++};
    putU16(body, static_cast<uint16_t>(payload.size() + 4));
    putU16(body, static_cast<uint16_t>(tag));
    putU16(body, static_cast<uint16_t>(payload.size()));
    body.insert(body.end(), payload.begin(), payload.end());
    sendLocked(kSas, kSasAsyncMsg, body);
    return 0;
}

// The session is already gone on the other side, so no close request is queued. An unknown number
// is ignored.
void CaModule::sessionClosed(unsigned session) {
    std::lock_guard<std::mutex> lock(lock_);
    const uint32_t resource = resourceOfLocked(session);
    if (resource != 0) sessions_.erase(resource);
    if (resource == kMmi) mmiPage_ = kNoMmiPage;
}

// The bytes go out as given, without adding a tag or length, so a test can also send a malformed
// APDU.
int CaModule::send(uint32_t resource, const uint8_t *apdu, size_t length) {
    std::lock_guard<std::mutex> lock(lock_);
    const auto it = sessions_.find(resource);
    if (it == sessions_.end()) return -1;
    CiRequest request = sessionRequest(VSTICK_CI_APDU, resource, it->second);
    request.apdu.assign(apdu, apdu + length);
    pushLocked(request);
    return 0;
}

// The session is forgotten at once, without waiting for a confirmation; data that still arrives on
// its number is dropped.
int CaModule::close(uint32_t resource) {
    std::lock_guard<std::mutex> lock(lock_);
    const auto it = sessions_.find(resource);
    if (it == sessions_.end()) return -1;
    const CiRequest request = sessionRequest(VSTICK_CI_CLOSE, resource, it->second);
    sessions_.erase(it);
    if (resource == kMmi) mmiPage_ = kNoMmiPage;
    pushLocked(request);
    return 0;
}

// -1 stands for an open that has not been answered since the last configure.
int CaModule::sessionStatus(uint32_t resource) {
    std::lock_guard<std::mutex> lock(lock_);
    const auto it = statuses_.find(resource);
    return it == statuses_.end() ? -1 : it->second;
}

size_t CaModule::receivedCount(uint32_t resource) {
    std::lock_guard<std::mutex> lock(lock_);
    const auto it = received_.find(resource);
    return it == received_.end() ? 0 : it->second.size();
}

// Index 0 is the oldest record. A buffer that is too small gives -1 rather than a cut record, and
// a null buffer passes only for an empty one. Times count from the creation of the module object,
// so configure does not restart them.
long CaModule::received(uint32_t resource, size_t index, void *buf, size_t capacity, unsigned long long *ms) {
    std::lock_guard<std::mutex> lock(lock_);
    const auto it = received_.find(resource);
    if (it == received_.end() || index >= it->second.size()) return -1;
    const Received &r = it->second[index];
    if (r.apdu.size() > capacity || (!buf && !r.apdu.empty())) return -1;
    if (!r.apdu.empty()) std::memcpy(buf, r.apdu.data(), r.apdu.size());
    if (ms) *ms = r.ms;
    return static_cast<long>(r.apdu.size());
}

}  // namespace vstick
