/*
 * Plays a USB tuner stick in memory behind libusb-style calls. Bulk writes feed the frame reader,
 * whose messages onHostMessage() turns into tuner changes and queued replies; bulk reads take
 * those replies, or the packets of a transport-stream file paced by the clock. All this state is
 * guarded by stateLock_, and stateChanged_ wakes blocked readers when it changes. No timer moves
 * the stick: refresh() carries out a due departure or return when a call comes in. Each appearance
 * on the bus is a new generation, and handles opened on an earlier one stay dead.
 */
#include "stick.h"

#include "ci_module.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "control_socket.h"

namespace vstick {

namespace {

// The two command endpoints belong to interface 0, the stream endpoint to interface 1.
constexpr int kCommandOut = 0x01;
constexpr int kCommandIn = 0x82;
constexpr int kStreamIn = 0x84;
constexpr uint16_t kMaxPacketSize = 512;

constexpr int kResetRequestType = 0x40;
constexpr int kResetRequest = 0xA0;

// The most one read of the command endpoint returns, however large the host's buffer is.
constexpr size_t kReplyReadMax = 1024;
constexpr size_t kStreamReadMax = 48128;  // 256 packets
constexpr size_t kMaxQueuedReplyBytes = 256 * 1024;
// How long after its ready time an unread firmware result can hold back the re-enumeration.
constexpr uint32_t kReenumerateAtLatestMs = 1000;
constexpr double kBacklogSeconds = 2.0;  // what a stick's buffer holds for a late reader
constexpr auto kLongestWait = std::chrono::hours(1);

// Private tags, host to stick and back.
enum : uint16_t {
    kTagReset = 1,
    kTagResetReply = 2,
    kTagTune = 3,
    kTagTuneReply = 4,
    kTagStatus = 5,
    kTagStatusReply = 6,
    kTagStandby = 7,
    kTagStandbyReply = 8,
    kTagResume = 9,
    kTagResumeReply = 10,
    kTagInfo = 17,
    kTagInfoReply = 18,
    kTagType = 23,
    kTagTypeReply = 24,
    kTagUpgradeCheck = 49,
    kTagUpgradeCheckReply = 50,
    kTagLockStatus = 65,
    kTagLockStatusReply = 66,
    kTagOperatorInfo = 82,
    kTagFirmwareBlock = 4096,
    kTagFirmwareResult = 4097,
    kTagCaPmt = 0x2004,
};

// An operator message for the decoder (destination 1) carrying a text (text message type 1).
constexpr uint8_t kOperatorDecoderControl = 1;
constexpr uint8_t kOperatorTextType = 1;

constexpr uint8_t kTunerTypeT2 = 3;
constexpr uint8_t kTunerTypeTerrestrial = 0;
constexpr uint8_t kNoPlp = 0xFF;
// The status answer: the tuning (frequency, bandwidth, type, PLP) in 13 bytes, then lock, strength
// and quality.
constexpr size_t kStatusTuningSize = 13;
constexpr size_t kStatusRecordSize = 16;
constexpr uint32_t kFirmwareBlockSize = 4096;

// Firmware download results other than 0 (success).
constexpr uint32_t kFirmwareOutOfSequence = 1;
constexpr uint32_t kFirmwareBadSize = 2;
constexpr uint32_t kFirmwareRefused = 3;

constexpr char kFirmwareMagic[4] = {'V', 'S', 'F', 'W'};

// CRC-32 as zlib computes it (reflected 0xEDB88320), written here so the stick checks the host's
// images with code of its own.
uint32_t imageCrc32(const uint8_t *data, size_t size) {
    // The register starts with all bits set and is inverted at the end; both are part of the zlib
    // form, and without them the results would differ from the host's.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The version a checked image carries in its trailer, or "" when the image fails its check.
std::string checkedImageVersion(const std::vector<uint8_t> &image) {
    if (image.size() < VSTICK_FIRMWARE_TRAILER_SIZE) return {};
    // The trailer is the end of the image: the magic, the version text, and the CRC in the last 4
    // bytes. The CRC covers the whole image except itself.
    const uint8_t *trailer = image.data() + image.size() - VSTICK_FIRMWARE_TRAILER_SIZE;
    zeb::ByteReader crcField(trailer + VSTICK_FIRMWARE_TRAILER_SIZE - 4, 4);
    if (std::memcmp(trailer, kFirmwareMagic, sizeof kFirmwareMagic) != 0 ||
        crcField.u32() != imageCrc32(image.data(), image.size() - 4))
        return {};
    const char *text = reinterpret_cast<const char *>(trailer + sizeof kFirmwareMagic);
    // The field need not end in a zero byte, so the search stops at its size. A text that fills
    // the field has no terminator and is rejected below.
    const std::string version(text, strnlen(text, VSTICK_FIRMWARE_VERSION_SIZE));
    // It becomes a field of the stick information, where '#' ends a field.
    if (version.empty() || version.size() >= VSTICK_FIRMWARE_VERSION_SIZE || version.find('#') != std::string::npos)
        return {};
    return version;
}

void report(const std::string &text) { std::fprintf(stderr, "vstick: %s\n", text.c_str()); }

// The word is the whole private data: exactly 4 bytes, with no terminating zero.
bool isWord(const HostMessage &msg, const char *word) {
    return msg.size == 4 && std::memcmp(msg.data, word, 4) == 0;
}

struct FrequencyFiles {
    std::string plain;               // <kHz>.ts
    std::map<int, std::string> plps;  // <kHz>-plp<N>.ts by PLP id
};

bool isRegularFile(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// For 506000 kHz this finds 506000.ts and, say, 506000-plp1.ts. A missing directory or missing
// files just leave the result empty, without an error.
FrequencyFiles findFiles(const std::string &dir, uint32_t khz) {
    FrequencyFiles files;
    if (dir.empty()) return files;
    const std::string name = std::to_string(khz);
    if (isRegularFile(dir + "/" + name + ".ts")) files.plain = dir + "/" + name + ".ts";
    DIR *folder = ::opendir(dir.c_str());
    if (!folder) return files;
    const std::string prefix = name + "-plp";
    while (const dirent *entry = ::readdir(folder)) {
        const std::string file = entry->d_name;
        // The size test asks for at least one character between prefix and ending; it also keeps
        // the two compares and the substr below within the name.
        if (file.size() <= prefix.size() + 3 || file.compare(0, prefix.size(), prefix) != 0 ||
            file.compare(file.size() - 3, 3, ".ts") != 0)
            continue;
        const std::string digits = file.substr(prefix.size(), file.size() - prefix.size() - 3);
        // At most three digits, so atoi cannot overflow.
        if (digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const int id = std::atoi(digits.c_str());
        // 255 is left out because that id stands for "no PLP" in a tune.
        if (id < kNoPlp && isRegularFile(dir + "/" + file)) files.plps[id] = dir + "/" + file;
    }
    ::closedir(folder);
    return files;
}

// The duration cast rounds down; the extra 50 microseconds keep a reader from waking just before
// its packet is due and having to wait again.
Clock::time_point after(Clock::time_point start, double seconds) {
    return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)) +
           std::chrono::microseconds(50);
}

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

// The function-local static makes the first call build the object exactly once, even when several
// threads arrive together.
Stick &Stick::instance() {
    // Never destroyed: host threads may still call in while the process exits.
    alignas(Stick) static unsigned char storage[sizeof(Stick)];
    static Stick *const stick = ::new (storage) Stick();
    return *stick;
}

Stick &Stick::configured() {
    Stick &stick = instance();
    stick.ensureConfigured();
    return stick;
}

// Only the first caller gets past configured_, so the socket is started at most once here, and not
// at all if configure() ran before. It is started after the lock is released, so nothing it does
// can wait on this call.
void Stick::ensureConfigured() {
    std::string socketPath;
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        if (configured_) return;
        const char *dir = std::getenv("VSTICK_DIR");
        if (!dir || !*dir) report("VSTICK_DIR is not set; no transport-stream files are served");
        configureLocked(dir ? dir : "", true);
        const char *control = std::getenv("VSTICK_CONTROL");
        if (control && *control) socketPath = control;
        else if (!cfg_.dir.empty()) socketPath = cfg_.dir + "/control.sock";
    }
    if (!socketPath.empty()) startControlSocket(socketPath);
}

// A null dir falls back to VSTICK_DIR, while an empty string means no directory. Returns -1 when
// the loaded configuration ends up without a directory.
int Stick::configure(const char *dir) {
    std::lock_guard<std::mutex> lock(stateLock_);
    const char *fromEnv = std::getenv("VSTICK_DIR");
    configureLocked(dir ? dir : (fromEnv ? fromEnv : ""), false);
    return cfg_.dir.empty() ? -1 : 0;
}

// Needs stateLock_ held. Puts settings, counters and records back to their start, then takes the
// stick off the bus and on again, so that handles from before stop working.
void Stick::configureLocked(const std::string &dir, bool fromEnvironment) {
    std::vector<std::string> errors;
    // With no directory in the environment the caller has already reported that, so the loader's
    // errors would only repeat it.
    if (!loadConfig(dir, cfg_, errors) && dir.empty() && fromEnvironment) errors.clear();
    for (const auto &e : errors) report(e);
    configured_ = true;
    resetAbsenceMs_ = cfg_.resetAbsenceMs;
    pacing_ = cfg_.pacing;
    rateBps_ = cfg_.rateBps;
    overrides_.clear();
    holdKhz_ = 0;
    version_ = cfg_.version;
    // Must come before vanish() below, which would otherwise put the version of an earlier
    // download in place of the one just loaded.
    pendingVersion_.clear();
    reader_.violations() = Violations{};
    caPmts_.clear();
    enterMenus_ = 0;
    upgradeRequests_.clear();
    firmwareBlocks_.clear();
    haveImage_ = false;
    lastImage_.clear();
    standbys_ = 0;
    returnPending_ = false;
    CaModule::instance().configure(cfg_.ci);
    if (present_) vanish();
    if (cfg_.plugged) appear();
    stateChanged_.notify_all();
}

// Needs stateLock_ held. Both steps can run in one call: with a departure due at 100 ms, an
// absence of 500 ms and the next call at 700 ms, the stick leaves and is back at once as a new
// generation.
void Stick::refresh(Clock::time_point now) {
    if (present_ && reenumeratePending_ && now >= reenumerateAt_) {
        const Clock::time_point left = reenumerateAt_;
        vanish();
        returnPending_ = true;
        // Counted from the planned departure, not from now, so a late call does not lengthen the
        // absence.
        returnAt_ = left + std::chrono::milliseconds(resetAbsenceMs_);
    }
    if (!present_ && returnPending_ && now >= returnAt_) {
        returnPending_ = false;
        appear();
    }
}

// Adds one device record for each generation, so records_[generation_ - 1] is always the current
// one. Earlier records are kept, as the host may still hold pointers to them; open() compares
// against the current one.
void Stick::appear() {
    present_ = true;
    ++generation_;
    records_.emplace_back();
    DeviceRecord &r = records_.back();
    // Device numbers run from 1 to 127 and then start over: generation 127 gets 127, generation
    // 128 gets 1.
    const auto devnum = static_cast<uint8_t>(1 + (generation_ - 1) % 127);
    struct usb_device &d = r.device;
    std::snprintf(d.filename, sizeof d.filename, "%03u", static_cast<unsigned>(devnum));
    d.bus = &bus_;
    d.devnum = devnum;
    d.descriptor.bLength = USB_DT_DEVICE_SIZE;
    d.descriptor.bDescriptorType = USB_DT_DEVICE;
    d.descriptor.bcdUSB = 0x0200;
    d.descriptor.bDeviceClass = USB_CLASS_PER_INTERFACE;
    d.descriptor.bMaxPacketSize0 = 64;
    d.descriptor.idVendor = cfg_.vendorId;
    d.descriptor.idProduct = cfg_.productId;
    d.descriptor.bcdDevice = 0x0100;
    d.descriptor.bNumConfigurations = 1;
    d.config = &r.config;

    r.config.bLength = USB_DT_CONFIG_SIZE;
    r.config.bDescriptorType = USB_DT_CONFIG;
    // 9 + 2 * 9 + 3 * 7 = 48 bytes: the configuration with its two interfaces and three endpoints.
    r.config.wTotalLength = USB_DT_CONFIG_SIZE + 2 * USB_DT_INTERFACE_SIZE + 3 * USB_DT_ENDPOINT_SIZE;
    r.config.bNumInterfaces = 2;
    r.config.bConfigurationValue = 1;
    r.config.bmAttributes = 0x80;
    r.config.MaxPower = 250;  // 500 mA
    r.config.interface = r.interfaces;

    const uint8_t addresses[3] = {kCommandOut, kCommandIn, kStreamIn};
    for (int i = 0; i < 3; ++i) {
        usb_endpoint_descriptor &e = r.endpoints[i];
        e.bLength = USB_DT_ENDPOINT_SIZE;
        e.bDescriptorType = USB_DT_ENDPOINT;
        e.bEndpointAddress = addresses[i];
        e.bmAttributes = USB_ENDPOINT_TYPE_BULK;
        e.wMaxPacketSize = kMaxPacketSize;
    }
    for (int i = 0; i < 2; ++i) {
        usb_interface_descriptor &a = r.altsettings[i];
        a.bLength = USB_DT_INTERFACE_SIZE;
        a.bDescriptorType = USB_DT_INTERFACE;
        a.bInterfaceNumber = static_cast<uint8_t>(i);
        a.bNumEndpoints = i == 0 ? 2 : 1;
        a.bInterfaceClass = USB_CLASS_VENDOR_SPEC;
        // Interface 0 takes the first two endpoints as an array, interface 1 the third; the order
        // of addresses above has to match.
        a.endpoint = i == 0 ? &r.endpoints[0] : &r.endpoints[2];
        r.interfaces[i].altsetting = &a;
        r.interfaces[i].num_altsetting = 1;
    }
    resetSession();
    CaModule::instance().present(true);
}

// Leaves returnPending_ alone: a caller that wants the stick back sets it, together with
// returnAt_, after this call. The wake-up lets blocked readers notice that their handle is dead
// and return -ENODEV.
void Stick::vanish() {
    present_ = false;
    CaModule::instance().present(false);
    resetSession();
    // A downloaded version takes effect when the stick leaves the bus; until then the stick
    // information still names the old one.
    if (!pendingVersion_.empty()) {
        version_ = pendingVersion_;
        pendingVersion_.clear();
    }
    stateChanged_.notify_all();
}

// Clears what belongs to one stay on the bus. Violation counts, recorded messages, signal
// overrides and an armed tune hold outlive it. A reply that was held is dropped with the queue, so
// heldKhz_ goes too.
void Stick::resetSession() {
    replies_.clear();
    replyBytes_ = 0;
    replyDropReported_ = false;
    reader_.clear();
    tuner_ = Tuner{};
    heldKhz_ = 0;
    download_ = Download{};
    standby_ = false;
    claimedBy_[0] = claimedBy_[1] = nullptr;
    std::fill(std::begin(halted_), std::end(halted_), false);
    reenumeratePending_ = false;
}

// The generation test keeps a handle dead after the stick has come back; the host has to open the
// new device.
bool Stick::live(const usb_dev_handle *handle) const {
    return handle && !handle->closed && present_ && handle->generation == generation_;
}

int Stick::endpointIndex(int endpoint) {
    switch (endpoint) {
    case kCommandOut: return 0;
    case kCommandIn: return 1;
    case kStreamIn: return 2;
    default: return -1;
    }
}

// Only a departure matters to a waiting reader: once the stick is gone, its read has already ended
// with -ENODEV.
Clock::time_point Stick::nextTransition() const {
    return present_ && reenumeratePending_ ? reenumerateAt_ : Clock::time_point::max();
}

usb_bus *Stick::busses() {
    std::lock_guard<std::mutex> lock(stateLock_);
    return bussesFound_ ? &bus_ : nullptr;
}

// Returns the number of new buses, so 1 on the first call and 0 afterwards. Until then busses()
// gives null.
int Stick::findBusses() {
    std::lock_guard<std::mutex> lock(stateLock_);
    if (bussesFound_) return 0;
    bussesFound_ = true;
    std::snprintf(bus_.dirname, sizeof bus_.dirname, "001");
    bus_.location = 1;
    return 1;
}

int Stick::findDevices() {
    std::lock_guard<std::mutex> lock(stateLock_);
    refresh(Clock::now());
    const uint32_t shown = present_ ? generation_ : 0;
    if (shown == listedGeneration_) return 0;
    // A device that went and one that came count separately: from generation 3 to 4 makes 2
    // changes, from none to generation 1 makes 1.
    const int changes = (listedGeneration_ ? 1 : 0) + (shown ? 1 : 0);
    bus_.devices = shown ? &records_[shown - 1].device : nullptr;
    listedGeneration_ = shown;
    return changes;
}

usb_dev_handle *Stick::open(struct usb_device *device) {
    std::lock_guard<std::mutex> lock(stateLock_);
    refresh(Clock::now());
    // A device pointer from an earlier generation is refused, even while a stick is present.
    if (!present_ || !device || device != &records_[generation_ - 1].device) return nullptr;
    handles_.emplace_back();
    handles_.back().generation = generation_;
    handles_.back().device = device;
    return &handles_.back();
}

// The handle object stays in handles_, so a second close still finds its closed flag and gets
// -EINVAL. A read blocked on this handle wakes and ends with -ENODEV.
int Stick::close(usb_dev_handle *handle) {
    std::lock_guard<std::mutex> lock(stateLock_);
    if (!handle || handle->closed) return -EINVAL;
    handle->closed = true;
    for (auto &owner : claimedBy_)
        if (owner == handle) owner = nullptr;
    stateChanged_.notify_all();
    return 0;
}

int Stick::claim(usb_dev_handle *handle, int interface) {
    std::lock_guard<std::mutex> lock(stateLock_);
    refresh(Clock::now());
    if (!live(handle)) return -ENODEV;
    if (interface != 0 && interface != 1) return -ENOENT;
    // Claiming again with the handle that already owns the interface succeeds.
    if (claimedBy_[interface] && claimedBy_[interface] != handle) return -EBUSY;
    claimedBy_[interface] = handle;
    return 0;
}

int Stick::release(usb_dev_handle *handle, int interface) {
    std::lock_guard<std::mutex> lock(stateLock_);
    refresh(Clock::now());
    if (!live(handle)) return -ENODEV;
    if ((interface != 0 && interface != 1) || claimedBy_[interface] != handle) return -ENOENT;
    claimedBy_[interface] = nullptr;
    return 0;
}

// The reset is the one request taken; others fail like a stalled control transfer. It reports
// success although the handle is dead from here on, and the stick returns after resetAbsenceMs_ as
// a new generation.
int Stick::control(usb_dev_handle *handle, int requestType, int request, int size) {
    std::lock_guard<std::mutex> lock(stateLock_);
    const Clock::time_point now = Clock::now();
    refresh(now);
    if (!live(handle)) return -ENODEV;
    if ((requestType & 0xFF) != kResetRequestType || (request & 0xFF) != kResetRequest || size != 0) return -EPIPE;
    vanish();
    returnPending_ = true;
    returnAt_ = now + std::chrono::milliseconds(resetAbsenceMs_);
    return 0;
}

int Stick::clearHalt(usb_dev_handle *handle, int endpoint) {
    std::lock_guard<std::mutex> lock(stateLock_);
    refresh(Clock::now());
    if (!live(handle)) return -ENODEV;
    const int index = endpointIndex(endpoint);
    // Index 2 is the stream endpoint of interface 1; the other two belong to interface 0. Only the
    // owner of the interface can clear the halt.
    if (index < 0 || claimedBy_[index == 2 ? 1 : 0] != handle) return -ENOENT;
    halted_[index] = false;
    return 0;
}

// Works without a handle. The halt lasts until clearHalt() or until the stick leaves or reappears.
bool Stick::halt(int endpoint) {
    std::lock_guard<std::mutex> lock(stateLock_);
    const int index = endpointIndex(endpoint);
    if (index < 0) return false;
    halted_[index] = true;
    stateChanged_.notify_all();
    return true;
}

int Stick::bulkWrite(usb_dev_handle *handle, int endpoint, const uint8_t *bytes, int size) {
    if (size < 0 || (!bytes && size > 0)) return -EINVAL;
    std::lock_guard<std::mutex> lock(stateLock_);
    const Clock::time_point now = Clock::now();
    refresh(now);
    if (!live(handle)) return -ENODEV;
    if (endpoint != kCommandOut || claimedBy_[0] != handle) return -ENOENT;
    if (halted_[0]) return -EPIPE;
    // The handlers run inside this call, with stateLock_ already held, so they must not call a
    // method that takes it.
    reader_.feed(bytes, static_cast<size_t>(size), [&](const HostMessage &msg) { onHostMessage(msg, now); });
    // Replies may have been queued or the tuner changed; readers waiting on either endpoint look
    // again.
    stateChanged_.notify_all();
    return size;
}

// Blocks until there is data, an error or the timeout; a timeout of 0 or less means no deadline.
// Waiting releases the lock, so each round checks handle, claim and halt afresh.
int Stick::bulkRead(usb_dev_handle *handle, int endpoint, uint8_t *bytes, int size, int timeoutMs) {
    if (!bytes || size <= 0) return -EINVAL;
    std::unique_lock<std::mutex> lock(stateLock_);
    const Clock::time_point deadline =
        timeoutMs > 0 ? Clock::now() + std::chrono::milliseconds(timeoutMs) : Clock::time_point::max();
    for (;;) {
        const Clock::time_point now = Clock::now();
        refresh(now);
        if (!live(handle)) return -ENODEV;
        const int index = endpointIndex(endpoint);
        if (index != 1 && index != 2) return -ENOENT;
        if (claimedBy_[index - 1] != handle) return -ENOENT;
        if (halted_[index]) return -EPIPE;
        const Wait wait = endpoint == kCommandIn ? readReplies(bytes, size, now) : readStream(bytes, size, now);
        if (wait.result != 0) return wait.result;
        // Comes after the attempt to read, so data that is ready exactly at the deadline is still
        // delivered.
        if (now >= deadline) return -ETIMEDOUT;
        // Wakes at whichever comes first: the deadline, the next data, a departure or the longest
        // wait. That last one keeps time_point::max() from reaching wait_until().
        const Clock::time_point wake = std::min({deadline, wait.wakeAt, nextTransition(), now + kLongestWait});
        stateChanged_.wait_until(lock, wake);
    }
}

// Looks only at the front of the queue, so a held or delayed reply also holds back those behind
// it. The end of a hold is signalled through stateChanged_.
Stick::Wait Stick::readReplies(uint8_t *out, int size, Clock::time_point now) {
    if (replies_.empty() || replies_.front().held) return {};
    if (replies_.front().readyAt > now) return {0, replies_.front().readyAt};
    size_t cap = std::min(static_cast<size_t>(size), kReplyReadMax);
    if (cfg_.replySplit > 0) cap = std::min<size_t>(cap, cfg_.replySplit);
    size_t n = 0;
    while (n < cap && !replies_.empty() && !replies_.front().held && replies_.front().readyAt <= now) {
        Reply &reply = replies_.front();
        const size_t take = std::min(cap - n, reply.bytes.size() - reply.sent);
        std::memcpy(out + n, reply.bytes.data() + reply.sent, take);
        reply.sent += take;
        n += take;
        // The rest stays for the next read. With a cap of 64 a reply of 100 bytes comes out as 64
        // and then 36, the second read being topped up from the next ready reply if coalescing is
        // on.
        if (reply.sent < reply.bytes.size()) break;
        // Copied first, because pop_front() destroys the reply.
        const bool reenumerate = reply.reenumerateAfter;
        replyBytes_ -= reply.bytes.size();
        replies_.pop_front();
        if (reenumerate) {
            // The host has the whole result, so the departure is brought forward to now. The next
            // refresh() carries it out, after this read has returned its bytes.
            reenumerateAt_ = now;
            stateChanged_.notify_all();
        }
        if (!cfg_.replyCoalesce) break;
    }
    return {static_cast<int>(n)};
}

// Returns whole packets, or the time at which to look again. Without a tuner or file there is
// nothing to wait for but a change of state.
Stick::Wait Stick::readStream(uint8_t *out, int size, Clock::time_point now) {
    if (static_cast<size_t>(size) < kTsPacketSize) return {-EOVERFLOW};
    Tuner &t = tuner_;
    if (!t.active || !t.file) return {};
    if (now < t.startAt) return {0, t.startAt};
    Clock::time_point signalChanges = Clock::time_point::max();
    Clock::time_point signalSince = now;
    const SignalState signal = signalNow(now, &signalChanges, &signalSince);
    // Only whole packets fit: a buffer of 512 bytes gives 2, one of 48128 or more gives 256.
    const uint64_t maxPackets = std::min(static_cast<size_t>(size), kStreamReadMax) / kTsPacketSize;
    const double elapsed = secondsBetween(t.startAt, now);
    uint64_t count = maxPackets;
    if (pacing_ != Pacing::None) {
        const auto dueAt = [&](uint64_t packet) { return t.timeline.due(packet); };
        // The number of packets whose time has come since the tune started; t.next is the one to
        // deliver next.
        const uint64_t due = t.timeline.dueCount(elapsed);
        if (signal.lock != kLocked) {
            // Remembered so that the first read after the signal returns skips what was due in
            // between.
            t.signalLost = true;
            return {0, signalChanges};
        }
        // What aired without a signal is lost, not delivered late: also across a fade that no read
        // saw, its reader held back the while.
        const FrequencyConfig f = frequencySettings(t.khz);
        const double lockedSince = secondsBetween(t.startAt, signalSince);
        // The fade settings are tested because signalNow() reports "locked since now" when there
        // are no fades; without the test any late packet would count as missed.
        const bool fadeMissed = f.fadeEveryMs != 0 && f.fadeMs != 0 && dueAt(t.next) < lockedSince;
        if (t.signalLost || fadeMissed) {
            // Never goes back: packets already delivered are not sent again.
            t.next = std::max(t.next, t.timeline.dueCount(lockedSince));
            t.signalLost = false;
        }
        // A reader that is 5 seconds behind loses the oldest 3 and goes on with the last 2.
        if (due > t.next && dueAt(t.next) < elapsed - kBacklogSeconds)
            t.next = t.timeline.dueCount(elapsed - kBacklogSeconds);
        const uint64_t available = due > t.next ? due - t.next : 0;
        const double chunk = cfg_.chunkMs / 1000.0;
        // Holds a part-filled read back until the buffer could be filled or the oldest waiting
        // packet is chunkMs old, so the host gets fewer, larger reads.
        if (available < maxPackets && (available == 0 || elapsed < dueAt(t.next) + chunk)) {
            // The earlier of two moments: the last packet that fits falls due, or the oldest one
            // reaches the chunk time.
            const double wake = std::min(dueAt(t.next + maxPackets - 1), dueAt(t.next) + chunk);
            return {0, std::min(after(t.startAt, wake), signalChanges)};
        }
        // Unpaced reads skip all this and always fill the buffer.
        count = std::min(available, maxPackets);
    } else if (signal.lock != kLocked) {
        return {0, signalChanges};
    }
    if (!t.file->read(t.next, static_cast<size_t>(count), out)) {
        report("cannot read the stream file of " + std::to_string(t.khz) + " kHz; the tuner stops");
        // Without a file signalNow() reports no lock, so the status shows the failure too, while
        // the frequency stays tuned.
        t.file.reset();
        return {};
    }
    t.next += count;
    return {static_cast<int>(count * kTsPacketSize)};
}

// Pcr pacing takes the times from the file's own clock references; the other modes use the fixed
// rate.
void Stick::restartTimeline() {
    Tuner &t = tuner_;
    if (!t.file) return;
    t.timeline = pacing_ == Pacing::Pcr ? TsTimeline::fromPcrs(t.file->packets(), t.file->pcrs(), rateBps_)
                                        : TsTimeline::fixedRate(t.file->packets(), rateBps_);
}

FrequencyConfig Stick::frequencySettings(uint32_t khz) const { return cfg_.frequency(khz); }

// An override replaces the configured signal, but the fades still run on top of it. Without fades
// changesAt is left untouched and since is now, so callers preset changesAt to "never".
SignalState Stick::signalNow(Clock::time_point now, Clock::time_point *changesAt, Clock::time_point *since) const {
    if (since) *since = now;
    if (!tuner_.active || standby_ || !tuner_.file) return {};
    const FrequencyConfig f = frequencySettings(tuner_.khz);
    SignalState s{f.lock, f.strength, f.quality};
    const auto override = overrides_.find(tuner_.khz);
    if (override != overrides_.end()) s = override->second;
    if (f.fadeEveryMs == 0 || f.fadeMs == 0 || now < tuner_.startAt) return s;
    const uint64_t every = f.fadeEveryMs;
    const uint64_t fade = std::min<uint64_t>(f.fadeMs, every);
    const auto phase =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - tuner_.startAt).count()) % every;
    // The fade lies at the end of each period. With a period of 10000 ms and a fade of 2000, the
    // lock holds from 0 to 8000; at 9000 the state changes in 1000 ms and has lasted 1000.
    const bool fading = phase >= every - fade;
    if (changesAt) *changesAt = now + std::chrono::milliseconds(fading ? every - phase : every - fade - phase);
    if (since) *since = now - std::chrono::milliseconds(fading ? phase - (every - fade) : phase);
    return fading ? SignalState{} : s;
}

bool readStatusTuning(const uint8_t *answer, size_t length, uint32_t &khz, uint8_t &bandwidth, uint8_t &type,
                      uint8_t &plpId) {
    // Asks for the full 16 bytes although only the first 7 are read, so a cut-off answer is not
    // taken for a status.
    if (!answer || length < kStatusRecordSize) return false;
    zeb::ByteReader in(answer, kStatusRecordSize);
    khz = in.u32();
    bandwidth = in.u8();
    type = in.u8();
    plpId = in.u8();
    return in.ok();
}

// The tuning fills 7 of its 13 bytes, the rest are zero. Without a tune all 13 are zero, so the
// PLP byte then reads 0 and not 0xFF.
std::vector<uint8_t> Stick::statusRecord(Clock::time_point now) const {
    const SignalState s = signalNow(now);
    zeb::ByteWriter out;
    if (tuner_.active) {
        out.u32(tuner_.khz).u8(tuner_.bandwidth).u8(tuner_.type);
        out.u8(tuner_.plpId < 0 ? kNoPlp : static_cast<uint8_t>(tuner_.plpId));
    }
    while (out.size() < kStatusTuningSize) out.u8(0);
    out.u8(static_cast<uint8_t>(s.lock)).u8(static_cast<uint8_t>(s.strength)).u8(static_cast<uint8_t>(s.quality));
    return out.take();
}

void Stick::queueReply(uint16_t tag, const std::vector<uint8_t> &data, Clock::time_point now, uint32_t extraDelayMs,
                       bool reenumerateAfter) {
    Reply reply;
    reply.bytes = buildReplyFrame(tag, data.data(), data.size());
    // Past the limit the new reply is dropped, not an old one. The message is printed once per
    // stay on the bus.
    if (replyBytes_ + reply.bytes.size() > kMaxQueuedReplyBytes) {
        if (!replyDropReported_) report("the host reads no replies; further replies are dropped");
        replyDropReported_ = true;
        return;
    }
    reply.readyAt = now + std::chrono::milliseconds(cfg_.replyDelayMs + extraDelayMs);
    // Replies keep the order of the requests: a status asked right after a tune waits for the
    // delayed tune answer.
    if (!replies_.empty()) reply.readyAt = std::max(reply.readyAt, replies_.back().readyAt);
    reply.reenumerateAfter = reenumerateAfter;
    if (reenumerateAfter) {
        reenumeratePending_ = true;
        // The fallback for a host that never reads the result; readReplies() sets an earlier time
        // when it does.
        reenumerateAt_ = reply.readyAt + std::chrono::milliseconds(kReenumerateAtLatestMs);
    }
    replyBytes_ += reply.bytes.size();
    replies_.push_back(std::move(reply));
}

void Stick::queueResult(uint16_t tag, uint32_t result, Clock::time_point now, uint32_t extraDelayMs,
                        bool reenumerateAfter) {
    zeb::ByteWriter out;
    out.u32(result);
    queueReply(tag, out.data(), now, extraDelayMs, reenumerateAfter);
}

// Runs from the reader's callback with stateLock_ held. The message points into the reader's
// buffer, so handlers copy what they want to keep. Unknown or malformed requests are counted, and
// most of them get no answer.
void Stick::onHostMessage(const HostMessage &msg, Clock::time_point now) {
    Violations &v = reader_.violations();
    if (!msg.isPrivate) {
        if (msg.apduTag == kEnterMenuTag && msg.size == 0) {
            ++enterMenus_;
            CaModule::instance().enterMenu();
        } else {
            ++v.malformed;
        }
        return;
    }
    if (msg.blockForm && msg.privateTag != kTagFirmwareBlock) {
        ++v.malformed;
        return;
    }
    // Runs the answer only if the request carries its expected four letters; otherwise it counts
    // as malformed and stays unanswered.
    const auto word = [&](const char *expected, auto answer) {
        if (isWord(msg, expected)) answer();
        else ++v.malformed;
    };
    switch (msg.privateTag) {
    case kTagReset:
        return word("REST", [&] {
            // This message only ends the tune; the stick stays on the bus and queued replies are
            // kept. The USB control request is what makes it leave.
            tuner_ = Tuner{};
            queueResult(kTagResetReply, 0, now);
        });
    case kTagTune: {
        // Taken before the tune, so holdTuneAnswer() can tell whether an answer was queued at all;
        // a malformed tune gets none.
        const size_t queued = replies_.size();
        handleTune(msg, now);
        return holdTuneAnswer(queued);
    }
    case kTagStatus:
        return word("GSTA", [&] { queueReply(kTagStatusReply, statusRecord(now), now); });
    case kTagLockStatus:
        return word("GLST", [&] { queueReply(kTagLockStatusReply, statusRecord(now), now); });
    case kTagStandby:
        return word("STBY", [&] {
            tuner_ = Tuner{};
            standby_ = true;
            ++standbys_;
            queueResult(kTagStandbyReply, 0, now);
        });
    case kTagResume:
        return word("RESU", [&] {
            // Must read standby_ before the next line clears it: 0 if the stick was in standby, 1
            // if there was nothing to resume.
            queueResult(kTagResumeReply, standby_ ? 0 : 1, now);
            standby_ = false;
        });
    case kTagInfo:
        return word("GCIN", [&] {
            char chip[9];
            std::snprintf(chip, sizeof chip, "%08X", static_cast<unsigned>(cfg_.chipId));
            const std::string text = cfg_.serial + "#" + version_ + "#" + cfg_.caId + "#" + chip;
            queueReply(kTagInfoReply, std::vector<uint8_t>(text.begin(), text.end()), now);
        });
    case kTagType:
        return word("GTYP", [&] {
            // Five groups of 4 hex digits and one of 2 make 22 characters, plus the terminator.
            char text[23];
            std::snprintf(text, sizeof text, "%04x%04x%04x%04x%02x%04x", cfg_.typeWord, cfg_.typeA, cfg_.typeB,
                          cfg_.typeC, 1u, cfg_.typeD);
            queueReply(kTagTypeReply, std::vector<uint8_t>(text, text + 22), now);
        });
    case kTagUpgradeCheck:
        return handleUpgradeRequest(msg, now);
    case kTagFirmwareBlock:
        return handleFirmwareBlock(msg, now);
    case kTagCaPmt:
        return handleCaPmt(msg);
    default:
        ++v.malformed;
    }
}

// Ends the old tune, picks a file for the new one and queues the answer. A frequency without a
// usable file still counts as tuned, so the status names it but shows no lock.
void Stick::handleTune(const HostMessage &msg, Clock::time_point now) {
    zeb::ByteReader in(msg.data, msg.size);
    const uint32_t hertz = in.u32();
    const uint32_t second = in.u32();
    const uint32_t plpWord = in.u32();
    const uint8_t bandwidth = in.u8();
    const uint8_t type = in.u8();
    const uint16_t reserved = in.u16();
    // The body is exactly 16 bytes. A rejected tune returns before tuner_ is touched, so the
    // current stream goes on.
    if (!in.ok() || !in.atEnd() || hertz % 1000 != 0 || (plpWord & 0xFFFF) != 0 ||
        (type != kTunerTypeT2 && type != kTunerTypeTerrestrial) || reserved != 0) {
        ++reader_.violations().malformed;
        return;
    }
    const uint32_t khz = hertz / 1000;
    // The PLP id sits in bits 16 to 23: 0x00010000 names PLP 1 and 0x00FF0000 none.
    const auto plpId = static_cast<uint8_t>(plpWord >> 16);
    // A terrestrial tune names no PLP, whatever its PLP word holds.
    const bool noPlp = plpId == kNoPlp || type == kTunerTypeTerrestrial;
    tuner_ = Tuner{};
    standby_ = false;
    tuner_.active = true;
    tuner_.khz = khz;
    tuner_.plpId = noPlp ? -1 : plpId;
    tuner_.bandwidth = bandwidth;
    tuner_.type = type;

    const FrequencyConfig f = frequencySettings(khz);
    const FrequencyFiles files = findFiles(cfg_.dir, khz);
    std::vector<Plp> plps = f.plps;
    // A list from the configuration wins, even an empty one; otherwise the file names decide which
    // PLPs exist.
    if (!f.plpsGiven) {
        plps.clear();
        for (const auto &entry : files.plps) plps.push_back({static_cast<uint8_t>(entry.first), 0});
    }
    const bool t2 = !plps.empty();
    // A PLP without a file of its own plays the plain file, if there is one.
    const auto plpFile = [&](int id) {
        const auto it = files.plps.find(id);
        return it != files.plps.end() ? it->second : files.plain;
    };
    std::string path;
    if (noPlp) {
        // With only 506000-plp1.ts and 506000-plp2.ts present, a tune that names no PLP plays PLP
        // 1, the first in the list. A named PLP that is not in the list leaves the path empty, and
        // the tune fails.
        path = !files.plain.empty() || !t2 ? files.plain : plpFile(plps.front().id);
    } else if (std::any_of(plps.begin(), plps.end(), [&](const Plp &p) { return p.id == plpId; })) {
        path = plpFile(plpId);
    }
    if (path.empty()) return queueResult(kTagTuneReply, 1, now, cfg_.lockDelayMs);
    auto file = std::make_unique<TsFile>();
    std::string error;
    if (!file->open(path, error)) {
        report(error);
        return queueResult(kTagTuneReply, 1, now, cfg_.lockDelayMs);
    }
    // Kept even when the signal below gives no lock, so a later setSignal() can start the stream
    // without a new tune.
    tuner_.file = std::move(file);
    restartTimeline();

    const auto override = overrides_.find(khz);
    const int lock = override != overrides_.end() ? override->second.lock : f.lock;
    const uint32_t result = lock == kLocked ? 0 : lock == kTunerFault ? 2 : 1;
    // The host named no PLP but the frequency has some: the answer lists them as pairs of id and
    // profile, for the host to choose from.
    if (result == 0 && noPlp && t2) {
        zeb::ByteWriter out;
        out.u32(0).u32(khz).u32(second).u32(0).u8(bandwidth).u8(static_cast<uint8_t>(plps.size()));
        for (const Plp &p : plps) out.u8(p.id).u8(p.profile);
        queueReply(kTagTuneReply, out.data(), now, cfg_.lockDelayMs);
    } else {
        queueResult(kTagTuneReply, result, now, cfg_.lockDelayMs);
    }
    // Set after the answer is queued, because queueReply() may have moved its ready time behind
    // earlier replies. The stream starts together with the answer.
    tuner_.startAt = replies_.empty() ? now : replies_.back().readyAt;
}

// Holds one answer: the armed frequency moves from holdKhz_ to heldKhz_, so a further tune to it
// is answered as usual.
void Stick::holdTuneAnswer(size_t queued) {
    if (holdKhz_ == 0 || tuner_.khz != holdKhz_ || replies_.size() == queued) return;
    replies_.back().held = true;
    heldKhz_ = holdKhz_;
    holdKhz_ = 0;
    // A start that never comes keeps the stream silent until releaseTune() sets a real one.
    tuner_.startAt = Clock::time_point::max();
}

void Stick::handleUpgradeRequest(const HostMessage &msg, Clock::time_point now) {
    zeb::ByteReader in(msg.data, msg.size);
    const uint16_t hardwareVersion = in.u16();
    const uint16_t hardwareModel = in.u16();
    const uint16_t softwareModel = in.u16();
    in.u24();  // OUI
    in.u16();  // load sequence
    if (!in.ok() || !in.atEnd()) {
        ++reader_.violations().malformed;
        return;
    }
    // Recorded before the decision, so refused requests are counted as well.
    upgradeRequests_.emplace_back(msg.data, msg.data + msg.size);
    bool accepted = cfg_.upgradeAccept == AcceptRule::Always;
    if (cfg_.upgradeAccept == AcceptRule::Match)
        accepted = hardwareVersion == cfg_.typeC && hardwareModel == cfg_.typeA && softwareModel == cfg_.typeB;
    queueResult(kTagUpgradeCheckReply, accepted ? 0 : 1, now);
}

// The failed flag silences the blocks that still follow, so a broken download gets one result and
// not one per block.
void Stick::failDownload(uint32_t code, Clock::time_point now) {
    download_.active = false;
    download_.failed = true;
    queueResult(kTagFirmwareResult, code, now);
}

// Takes the blocks strictly in order, starting at id 1. An image of 10000 bytes comes as 3 blocks
// of 4096, 4096 and 1808 bytes, each repeating the total and the count.
void Stick::handleFirmwareBlock(const HostMessage &msg, Clock::time_point now) {
    zeb::ByteReader in(msg.data, msg.size);
    const uint32_t total = in.u32();
    const uint16_t count = in.u16();
    const uint16_t id = in.u16();
    const uint16_t length = in.u16();
    if (!in.ok() || length != in.remaining()) {
        ++reader_.violations().malformed;
        if (!download_.failed) failDownload(kFirmwareBadSize, now);
        return;
    }
    // Done before the order and size checks, so blocks that are refused appear in the record too.
    recordFirmwareBlock(msg);
    Download &d = download_;
    // Block 1 starts over at any time, also in the middle of a download or after a failed one.
    if (id == 1) {
        d = Download{};
        d.active = true;
        d.total = total;
        d.count = count;
        d.nextId = 1;
        if (total == 0 || count != (total + kFirmwareBlockSize - 1) / kFirmwareBlockSize)
            return failDownload(kFirmwareBadSize, now);
    }
    if (!d.active) {
        if (!d.failed) failDownload(kFirmwareOutOfSequence, now);
        return;
    }
    // A repeated block fails here just like a skipped one.
    if (id != d.nextId) return failDownload(kFirmwareOutOfSequence, now);
    // Each block has to be full except the last, which carries exactly what is left.
    if (total != d.total || count != d.count || length != std::min(kFirmwareBlockSize, d.total - d.received))
        return failDownload(kFirmwareBadSize, now);
    d.received += length;
    ++d.nextId;
    d.image.insert(d.image.end(), in.current(), in.current() + length);
    if (id == d.count) finishDownload(now);
}

// Keeps the header and the raw length_field bytes, not the data. The caller has already checked
// that the header is complete.
void Stick::recordFirmwareBlock(const HostMessage &msg) {
    zeb::ByteReader in(msg.data, msg.size);
    vstick_firmware_block_t block{};
    block.total = in.u32();
    block.count = in.u16();
    block.id = in.u16();
    block.length = in.u16();
    block.length_field_size = static_cast<unsigned>(std::min(msg.lengthFieldSize, sizeof block.length_field));
    if (msg.lengthField) std::memcpy(block.length_field, msg.lengthField, block.length_field_size);
    firmwareBlocks_.push_back(block);
}

std::string firmwareSummaryText(size_t size, uint32_t crc) {
    char text[48];
    std::snprintf(text, sizeof text, "size=%zu crc32=%08x", size, static_cast<unsigned>(crc));
    return text;
}

// A real stick keeps its image in flash: the summary outlives the host's process, so a test can
// read it after the program that sent the image has ended. Renamed into place, so never read half.
void Stick::storeFirmwareSummary() const {
    if (cfg_.dir.empty()) return;
    const std::string path = cfg_.dir + "/" + VSTICK_FIRMWARE_SUMMARY_FILE;
    const std::string partial = path + ".part";
    FILE *f = std::fopen(partial.c_str(), "w");
    if (!f) return report("cannot write " + partial + ": " + std::strerror(errno));
    const std::string line = firmwareSummaryText(lastImage_.size(), imageCrc32(lastImage_.data(), lastImage_.size())) + "\n";
    const bool written = std::fputs(line.c_str(), f) >= 0;
    // The file is closed first whatever fputs returned; the rename happens only when both writing
    // and closing succeeded.
    if (std::fclose(f) != 0 || !written || std::rename(partial.c_str(), path.c_str()) != 0)
        report("cannot write " + path + ": " + std::strerror(errno));
}

// The last block is in: only a download that passes every check changes the stick's version.
void Stick::finishDownload(Clock::time_point now) {
    download_.active = false;
    // The image is kept and summarised before the decision, so it can be read back even when the
    // download is refused.
    lastImage_ = std::move(download_.image);
    haveImage_ = true;
    storeFirmwareSummary();
    if (cfg_.firmwareAccept != AcceptRule::Always) return failDownload(kFirmwareRefused, now);
    // Without the image check the configured version is taken; with it, the one in the image's
    // trailer.
    std::string version = cfg_.upgradedVersion;
    if (cfg_.firmwareCheck) {
        version = checkedImageVersion(lastImage_);
        if (version.empty()) return failDownload(VSTICK_FIRMWARE_BAD_IMAGE, now);
    }
    // Becomes the stick's version only in vanish(), which the reply queued below brings about.
    pendingVersion_ = version;
    queueResult(kTagFirmwareResult, 0, now, 0, true);
}

// The private data is a zero word followed by a complete ca_pmt APDU; what is stored begins at the
// APDU's tag.
void Stick::handleCaPmt(const HostMessage &msg) {
    zeb::ByteReader in(msg.data, msg.size);
    const uint16_t leading = in.u16();
    const uint8_t *apdu = in.current();
    const size_t apduSize = in.remaining();
    const uint32_t tag = in.u24();
    uint64_t length = 0;
    if (!in.ok() || leading != 0 || tag != kCaPmtTag || !readLengthField(in, length) || length != in.remaining()) {
        ++reader_.violations().malformed;
        return;
    }
    caPmts_.emplace_back(apdu, apdu + apduSize);
    // The body starts with ca_pmt_list_management and the program number.
    in.u8();
    const uint16_t programNumber = in.u16();
    // A body too short to hold a program number is still stored, but not passed to the module.
    if (in.ok()) CaModule::instance().caPmt(programNumber);
}

// Cancels a pending return, because the stick comes back right now and must not appear a second
// time.
void Stick::plug() {
    std::lock_guard<std::mutex> lock(stateLock_);
    refresh(Clock::now());
    returnPending_ = false;
    if (!present_) appear();
    stateChanged_.notify_all();
}

void Stick::unplug() {
    std::lock_guard<std::mutex> lock(stateLock_);
    // Otherwise a reset still under way would bring the unplugged stick back.
    returnPending_ = false;
    if (present_) vanish();
}

bool Stick::plugged() {
    std::lock_guard<std::mutex> lock(stateLock_);
    refresh(Clock::now());
    return present_;
}

uint32_t Stick::generation() {
    std::lock_guard<std::mutex> lock(stateLock_);
    refresh(Clock::now());
    return generation_;
}

void Stick::setResetAbsence(uint32_t ms) {
    std::lock_guard<std::mutex> lock(stateLock_);
    resetAbsenceMs_ = ms;
}

Violations Stick::violations() {
    std::lock_guard<std::mutex> lock(stateLock_);
    return reader_.violations();
}

size_t Stick::caPmtCount() {
    std::lock_guard<std::mutex> lock(stateLock_);
    return caPmts_.size();
}

// Returns the full size whether or not it copied: a null buffer asks for the size, and one that is
// too small is left untouched. upgradeRequest() and firmwareImage() work the same way.
long Stick::caPmt(size_t index, void *buf, size_t capacity) {
    std::lock_guard<std::mutex> lock(stateLock_);
    if (index >= caPmts_.size()) return -1;
    const auto &apdu = caPmts_[index];
    if (buf && apdu.size() <= capacity) std::memcpy(buf, apdu.data(), apdu.size());
    return static_cast<long>(apdu.size());
}

size_t Stick::enterMenuCount() {
    std::lock_guard<std::mutex> lock(stateLock_);
    return enterMenus_;
}

size_t Stick::upgradeRequestCount() {
    std::lock_guard<std::mutex> lock(stateLock_);
    return upgradeRequests_.size();
}

long Stick::upgradeRequest(size_t index, void *buf, size_t capacity) {
    std::lock_guard<std::mutex> lock(stateLock_);
    if (index >= upgradeRequests_.size()) return -1;
    const auto &body = upgradeRequests_[index];
    if (buf && body.size() <= capacity) std::memcpy(buf, body.data(), body.size());
    return static_cast<long>(body.size());
}

size_t Stick::firmwareBlockCount() {
    std::lock_guard<std::mutex> lock(stateLock_);
    return firmwareBlocks_.size();
}

int Stick::firmwareBlock(size_t index, vstick_firmware_block_t *out) {
    std::lock_guard<std::mutex> lock(stateLock_);
    if (index >= firmwareBlocks_.size() || !out) return -1;
    *out = firmwareBlocks_[index];
    return 0;
}

long Stick::firmwareImage(void *buf, size_t capacity) {
    std::lock_guard<std::mutex> lock(stateLock_);
    if (!haveImage_) return -1;
    if (buf && lastImage_.size() <= capacity) std::memcpy(buf, lastImage_.data(), lastImage_.size());
    return static_cast<long>(lastImage_.size());
}

// Gives the same size and CRC as the stored summary file, but from memory, and false as long as no
// download has been completed.
bool Stick::firmwareImageSummary(size_t &size, uint32_t &crc) {
    std::lock_guard<std::mutex> lock(stateLock_);
    if (!haveImage_) return false;
    size = lastImage_.size();
    crc = imageCrc32(lastImage_.data(), lastImage_.size());
    return true;
}

size_t Stick::standbyCount() {
    std::lock_guard<std::mutex> lock(stateLock_);
    return standbys_;
}

void Stick::setPacing(Pacing pacing, uint32_t bitsPerSecond) {
    std::lock_guard<std::mutex> lock(stateLock_);
    pacing_ = pacing;
    // A rate below 1000 bits per second leaves the old one in force, so 0 changes the pacing
    // alone.
    if (bitsPerSecond >= 1000) rateBps_ = bitsPerSecond;
    // The stream goes on from the packet it reached, on the new clock.
    Tuner &t = tuner_;
    if (t.file) {
        restartTimeline();
        const Clock::time_point now = Clock::now();
        // A tune whose answer is still delayed or held keeps its start time.
        if (t.startAt < now) {
            t.next %= t.file->packets();
            // Moves the start back so that the next packet is due now: if the new clock puts it at
            // 12 seconds, the start becomes 12 seconds ago. The fades count from the same start
            // and shift with it.
            t.startAt = now - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t.timeline.due(t.next)));
        }
    }
    stateChanged_.notify_all();
}

// Arms the hold for the next tune to this frequency; an answer already queued is not affected, and
// 0 disarms it.
void Stick::holdTune(uint32_t khz) {
    std::lock_guard<std::mutex> lock(stateLock_);
    holdKhz_ = khz;
}

uint32_t Stick::heldTune() {
    std::lock_guard<std::mutex> lock(stateLock_);
    return heldKhz_;
}

// Also disarms a hold that no tune has met yet. A newer tune made in the meantime has a start of
// its own, which is left alone.
void Stick::releaseTune() {
    std::lock_guard<std::mutex> lock(stateLock_);
    holdKhz_ = 0;
    if (heldKhz_ == 0) return;
    heldKhz_ = 0;
    for (Reply &reply : replies_) reply.held = false;
    // The held tune's stream begins with its answer.
    if (tuner_.startAt == Clock::time_point::max()) tuner_.startAt = Clock::now();
    stateChanged_.notify_all();
}

// Applies at once to a running tune, and also decides the answer to later tunes of this frequency.
void Stick::setSignal(uint32_t khz, const SignalState &signal) {
    std::lock_guard<std::mutex> lock(stateLock_);
    overrides_[khz] = signal;
    stateChanged_.notify_all();
}

void Stick::clearSignal(uint32_t khz) {
    std::lock_guard<std::mutex> lock(stateLock_);
    // 0 stands for all frequencies.
    if (khz == 0) overrides_.clear();
    else overrides_.erase(khz);
    stateChanged_.notify_all();
}

bool Stick::sendOperatorInfo(const std::string &text) {
    return sendPrivate(kTagOperatorInfo, std::vector<uint8_t>(text.begin(), text.end()));
}

// Returns the message's CRC, from its last two bytes, or -1 if the text is too long or no stick is
// present. A valid result lies between 0 and 65535, so the two cannot be confused.
long Stick::sendOperatorMessage(const OperatorText &message) {
    zeb::ByteWriter body;
    body.u8(kOperatorTextType << 4).u8(0).u8(message.kind).u16(message.duration);
    body.u8(message.flash).u8(message.banner).u8(message.size).bytes(message.text.data(), message.text.size());
    if (body.size() > kMaxOperatorBody) return -1;
    const std::vector<uint8_t> framed = buildOperatorMessage(kOperatorDecoderControl, body.data());
    if (!sendPrivate(kOperatorMessageTag, framed)) return -1;
    return static_cast<long>(framed[framed.size() - 2]) << 8 | framed.back();
}

// Queues a message the host did not ask for. True means the stick was there, not that the host has
// read it.
bool Stick::sendPrivate(uint16_t tag, const std::vector<uint8_t> &data) {
    std::lock_guard<std::mutex> lock(stateLock_);
    const Clock::time_point now = Clock::now();
    refresh(now);
    if (!present_) return false;
    queueReply(tag, data, now);
    stateChanged_.notify_all();
    return true;
}

// Reports a tune as soon as it is accepted, even without a file or lock; without a tune it gives 0
// and -1.
bool Stick::currentTune(uint32_t &khz, int &plpId) {
    std::lock_guard<std::mutex> lock(stateLock_);
    refresh(Clock::now());
    khz = tuner_.active ? tuner_.khz : 0;
    plpId = tuner_.active ? tuner_.plpId : -1;
    return tuner_.active;
}

// The three violation counts are bad markers, length mismatches and malformed messages, in that
// order.
std::string Stick::describe() {
    std::lock_guard<std::mutex> lock(stateLock_);
    const Clock::time_point now = Clock::now();
    refresh(now);
    const SignalState s = signalNow(now);
    const Violations &v = reader_.violations();
    char line[256];
    std::snprintf(line, sizeof line,
                  "plugged=%d generation=%u tuned=%u plp=%d lock=%d strength=%d quality=%d "
                  "violations=%u/%u/%u capmts=%zu entermenus=%zu standbys=%zu",
                  present_ ? 1 : 0, generation_, tuner_.active ? tuner_.khz : 0, tuner_.active ? tuner_.plpId : -1,
                  s.lock, s.strength, s.quality, v.badMarker, v.lengthMismatch, v.malformed, caPmts_.size(),
                  enterMenus_, standbys_);
    return line;
}

}  // namespace vstick
