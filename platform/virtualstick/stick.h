#pragma once
// The virtual stick: one device on one bus that comes and goes, its command channel with the
// stick's answers, and the transport stream of the tuned frequency.
//
// Lock: stateLock_ guards everything here and is the only lock of the library; the control
// socket thread and every USB call take it alone. Timed changes (the return after a reset, the
// re-enumeration after a firmware download, fades) are applied when the next call looks, and
// blocked reads wait on stateChanged_ with a deadline that includes them.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "frame_codec.h"
#include "stick_config.h"
#include "ts_source.h"
#include "usb_types.h"
#include "vstick_control.h"

namespace vstick {

using Clock = std::chrono::steady_clock;

struct SignalState {
    int lock = kUnlocked;
    int strength = 0;
    int quality = 0;
};

// An operator text message as the control socket's "operator-message" gives it.
struct OperatorText {
    uint8_t kind = 0;
    uint16_t duration = 0;  // seconds
    uint8_t flash = 0;      // 0 flashes
    uint8_t banner = 0;     // non-zero: with title
    uint8_t size = 0;       // per cent of the window
    std::string text;
};

class Stick {
public:
    static Stick &instance();
    // instance() after ensureConfigured(): the entry of every USB and control call.
    static Stick &configured();

    // Configuration from VSTICK_DIR on first use; starts the control socket of a whole-program run.
    void ensureConfigured();
    int configure(const char *dir);

    // libusb 0.1, with its negative errno results.
    usb_bus *busses();
    int findBusses();
    int findDevices();
    usb_dev_handle *open(struct usb_device *device);
    int close(usb_dev_handle *handle);
    int claim(usb_dev_handle *handle, int interface);
    int release(usb_dev_handle *handle, int interface);
    int bulkWrite(usb_dev_handle *handle, int endpoint, const uint8_t *bytes, int size);
    int bulkRead(usb_dev_handle *handle, int endpoint, uint8_t *bytes, int size, int timeoutMs);
    int control(usb_dev_handle *handle, int requestType, int request, int size);
    int clearHalt(usb_dev_handle *handle, int endpoint);

    // The endpoint stalls, as a stick's does on an overflow: every transfer on it fails with -EPIPE
    // until the host clears the halt. false for an address that is not one of the stick's.
    bool halt(int endpoint);

    void plug();
    void unplug();
    bool plugged();
    uint32_t generation();
    void setResetAbsence(uint32_t ms);
    Violations violations();
    size_t caPmtCount();
    long caPmt(size_t index, void *buf, size_t capacity);
    size_t enterMenuCount();
    size_t upgradeRequestCount();
    long upgradeRequest(size_t index, void *buf, size_t capacity);
    size_t firmwareBlockCount();
    int firmwareBlock(size_t index, vstick_firmware_block_t *out);
    long firmwareImage(void *buf, size_t capacity);
    // The last complete image's size and CRC-32 (false when no download reached its last block).
    bool firmwareImageSummary(size_t &size, uint32_t &crc);
    size_t standbyCount();
    void setPacing(Pacing pacing, uint32_t bitsPerSecond);
    void setSignal(uint32_t khz, const SignalState &signal);
    void clearSignal(uint32_t khz);
    bool sendOperatorInfo(const std::string &text);
    // Queues an operator text message (tag 35, destination 1, text message type 1): its CRC, or -1
    // when the stick is not plugged or the text is above kMaxOperatorText bytes. Values the host
    // does not accept (a kind above 5, a text above 512 bytes) go out as given.
    long sendOperatorMessage(const OperatorText &message);
    // Queues any private message as the stick's own; false when it is not plugged.
    bool sendPrivate(uint16_t tag, const std::vector<uint8_t> &data);
    bool currentTune(uint32_t &khz, int &plpId);
    // The answer to the next tune of khz, the replies after it and that tune's stream wait until
    // releaseTune(); heldTune() is the frequency held now, else 0.
    void holdTune(uint32_t khz);
    uint32_t heldTune();
    void releaseTune();
    // One line for the control socket's "state" command.
    std::string describe();

private:
    struct DeviceRecord {
        struct usb_device device{};
        usb_config_descriptor config{};
        usb_interface interfaces[2]{};
        usb_interface_descriptor altsettings[2]{};
        usb_endpoint_descriptor endpoints[3]{};
    };
    struct Reply {
        std::vector<uint8_t> bytes;
        size_t sent = 0;
        Clock::time_point readyAt;
        bool reenumerateAfter = false;  // the device re-enumerates once this reply is read
        bool held = false;              // readable only after releaseTune()
    };
    struct Tuner {
        bool active = false;
        uint32_t khz = 0;
        int plpId = -1;
        uint8_t bandwidth = 0;
        uint8_t type = 0;
        Clock::time_point startAt;  // the lock answer is ready and the stream begins
        std::unique_ptr<TsFile> file;
        TsTimeline timeline;
        uint64_t next = 0;  // next packet to deliver, counting across loops
        bool signalLost = false;  // a read saw the signal gone: what aired meanwhile is dropped
    };
    struct Download {
        bool active = false;
        bool failed = false;
        uint32_t total = 0;
        uint16_t count = 0;
        uint16_t nextId = 0;
        uint32_t received = 0;
        std::vector<uint8_t> image;  // the blocks so far, joined
    };
    struct Wait {
        int result = 0;  // bytes delivered; 0: wait until wakeAt
        Clock::time_point wakeAt = Clock::time_point::max();
    };

    Stick() = default;
    void configureLocked(const std::string &dir, bool fromEnvironment);
    void refresh(Clock::time_point now);
    void appear();
    void vanish();
    void resetSession();
    bool live(const usb_dev_handle *handle) const;
    // 0, 1, 2 for 0x01, 0x82, 0x84 (interface 0 owns the first two, interface 1 the last); -1 for
    // an address that is not one of the stick's.
    static int endpointIndex(int endpoint);
    Clock::time_point nextTransition() const;

    void onHostMessage(const HostMessage &msg, Clock::time_point now);
    void queueReply(uint16_t tag, const std::vector<uint8_t> &data, Clock::time_point now, uint32_t extraDelayMs = 0,
                    bool reenumerateAfter = false);
    void queueResult(uint16_t tag, uint32_t result, Clock::time_point now, uint32_t extraDelayMs = 0,
                     bool reenumerateAfter = false);
    void handleTune(const HostMessage &msg, Clock::time_point now);
    // Holds the tune answer queued since `queued` replies when holdTune() asked for its frequency.
    void holdTuneAnswer(size_t queued);
    void handleFirmwareBlock(const HostMessage &msg, Clock::time_point now);
    void handleUpgradeRequest(const HostMessage &msg, Clock::time_point now);
    void handleCaPmt(const HostMessage &msg);
    void failDownload(uint32_t code, Clock::time_point now);
    void recordFirmwareBlock(const HostMessage &msg);
    void finishDownload(Clock::time_point now);
    void storeFirmwareSummary() const;
    std::vector<uint8_t> statusRecord(Clock::time_point now) const;
    // The signal now; with fades also when it changes next and since when it has been as it is.
    SignalState signalNow(Clock::time_point now, Clock::time_point *changesAt = nullptr,
                          Clock::time_point *since = nullptr) const;
    FrequencyConfig frequencySettings(uint32_t khz) const;
    void restartTimeline();

    Wait readReplies(uint8_t *out, int size, Clock::time_point now);
    Wait readStream(uint8_t *out, int size, Clock::time_point now);

    std::mutex stateLock_;
    std::condition_variable stateChanged_;

    bool configured_ = false;
    Config cfg_;
    uint32_t resetAbsenceMs_ = 1500;
    Pacing pacing_ = Pacing::Pcr;
    uint32_t rateBps_ = 5000000;
    std::map<uint32_t, SignalState> overrides_;

    bool present_ = false;
    uint32_t generation_ = 0;
    bool returnPending_ = false;
    Clock::time_point returnAt_;
    bool reenumeratePending_ = false;
    Clock::time_point reenumerateAt_;
    std::string version_;
    std::string pendingVersion_;

    usb_bus bus_{};
    bool bussesFound_ = false;
    uint32_t listedGeneration_ = 0;
    std::deque<DeviceRecord> records_;  // one per generation, kept: the host may hold old ones
    std::deque<usb_dev_handle> handles_;  // kept for the same reason; closed ones are marked
    usb_dev_handle *claimedBy_[2] = {nullptr, nullptr};
    bool halted_[3] = {false, false, false};  // 0x01, 0x82, 0x84

    HostFrameReader reader_;
    std::deque<Reply> replies_;
    size_t replyBytes_ = 0;
    bool replyDropReported_ = false;
    bool standby_ = false;
    Tuner tuner_;
    uint32_t holdKhz_ = 0;  // the next tune of this frequency is held
    uint32_t heldKhz_ = 0;  // a tune answer of this frequency is held now
    Download download_;
    std::vector<std::vector<uint8_t>> caPmts_;
    size_t enterMenus_ = 0;
    std::vector<std::vector<uint8_t>> upgradeRequests_;
    std::vector<vstick_firmware_block_t> firmwareBlocks_;
    bool haveImage_ = false;
    std::vector<uint8_t> lastImage_;
    size_t standbys_ = 0;
};

// The tuning of a status answer that statusRecord wrote (zeros while untuned); false when too short.
bool readStatusTuning(const uint8_t *answer, size_t length, uint32_t &khz, uint8_t &bandwidth, uint8_t &type,
                      uint8_t &plpId);

// "size=<bytes> crc32=<hex>": how the control socket and the summary file name an image.
std::string firmwareSummaryText(size_t size, uint32_t crc);

}  // namespace vstick
