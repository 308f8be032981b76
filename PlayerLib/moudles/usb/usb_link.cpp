#include "usb_link.h"

#include <usb.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "ks_os.h"
#include "ks_trace.h"
#include "mw_event.h"
#include "stick_cmd_channel.h"
#include "stick_info.h"

// Present in libusb-compat and libusb 0.1 on Linux only; left out where the library lacks them.
#if defined(LIBUSB_HAS_GET_DRIVER_NP) && defined(LIBUSB_HAS_DETACH_KERNEL_DRIVER_NP)
#pragma weak usb_get_driver_np
#pragma weak usb_detach_kernel_driver_np
#define UCAM_CAN_DETACH_KERNEL_DRIVER 1
#endif

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_SYSTEM;
constexpr u32 kNoState = 255;
constexpr int kInterfaces = 2;
constexpr u32 kDefaultOutPacketSize = 512;
constexpr u32 kCmdReadSize = 1024;
constexpr u32 kCmdReadTimeoutMs = 400;
constexpr u32 kTsReadTimeoutMs = 300;
// The status poll's period: a wait for a reset request, then the poll. One wait of the whole period
// (100 ms and the 10 ms pause after a poll), so the idle task wakes once a round.
constexpr u32 kStatusPollMs = 110;
constexpr int kResetPolls = 20;
constexpr int kResetPollMs = 500;
constexpr u32 kLinkThreadStackWords = 409600;
// Longer than any transfer's time-out.
constexpr int kCloseWaitMs = 1000;

constexpr u16 kStickIds[][2] = {{UCAM_VENDOR_ID_A, UCAM_PRODUCT_ID_A}, {UCAM_VENDOR_ID_B, UCAM_PRODUCT_ID_B}};

// An open stick. Readers and writers hold a reference across their transfer, so closing never pulls
// the handle from under a running transfer: the close waits for the transfers to end (they all have
// time-outs), and should one outlast the wait, the last reference closes the handle.
class StickHandle {
public:
    StickHandle(usb_dev_handle *dev, const struct usb_device *device)
        : dev_(dev), place_(placeOf(device)), serial_(nextSerial()) {}
    ~StickHandle() {
        for (int i = 0; i < kInterfaces; ++i) {
            if (claimed_[i]) usb_release_interface(dev_, i);
        }
        usb_close(dev_);
    }
    StickHandle(const StickHandle &) = delete;
    StickHandle &operator=(const StickHandle &) = delete;

    usb_dev_handle *dev() const { return dev_; }
    // Tells the handles of one program run apart.
    u32 serial() const { return serial_; }
    // A stick that left and came back is a new device on the bus, even with the same ids.
    bool isOn(const struct usb_device *device) const { return placeOf(device) == place_; }
    bool claim(int interface) {
#ifdef UCAM_CAN_DETACH_KERNEL_DRIVER
        // A bound kernel driver would make every claim fail.
        char driver[64] = {};
        if (usb_get_driver_np && usb_detach_kernel_driver_np &&
            usb_get_driver_np(dev_, interface, driver, sizeof driver) == 0)
            usb_detach_kernel_driver_np(dev_, interface);
#endif
        claimed_[interface] = usb_claim_interface(dev_, interface) == 0;
        return claimed_[interface];
    }

private:
    static std::string placeOf(const struct usb_device *device) {
        return std::string(device->bus ? device->bus->dirname : "") + "/" + device->filename;
    }
    static u32 nextSerial() {
        static std::atomic<u32> last{0};
        return ++last;
    }

    usb_dev_handle *dev_;
    std::string place_;  // bus and device name at opening
    const u32 serial_;
    bool claimed_[kInterfaces] = {};
};
using HandleRef = std::shared_ptr<StickHandle>;

// Device lock: guards g_handle and every walk of libusb's bus list. Taken alone, or after
// g_notifyLock.
std::mutex g_deviceLock;
// Never destroyed: tasks still write at program end (the tuner's standby comes after the link's
// threads stopped), so the handle must not be closed under them by the exit.
HandleRef &g_handle = *new HandleRef;
std::once_flag g_usbInit;

std::atomic<u32> g_outPacketSize{kDefaultOutPacketSize};
std::atomic<bool> g_startupReset{false};
std::atomic<UCAM_StatusCallback_t> g_statusCallback{nullptr};
std::atomic<UCAM_NotifyCallback_t> g_tsCallback{nullptr};

// Serialises UsbStick_NotifyStatus and guards its last state. Taken before g_deviceLock.
std::mutex g_notifyLock;
u32 g_notifyLastState = kNoState;

KS_Sem_t g_resetRequest = 0;
KS_Sem_t g_startSem = 0;

// Thread control. g_stopLock is taken alone.
std::mutex g_stopLock;
std::condition_variable g_stopWake;
bool g_stopping = false;
bool g_running = false;
KS_ThreadHandle_t g_UsbDetectTaskHandle{};
KS_ThreadHandle_t g_UsbCmdTaskHandle{};
KS_ThreadHandle_t g_UsbDataTaskHandle{};

u8 s_bReadDataBuffer[2][UCAM_TS_CHUNK_SIZE];

bool stopping() {
    std::lock_guard<std::mutex> guard(g_stopLock);
    return g_stopping;
}

// Sleeps, but wakes at once when the threads are told to stop; false then.
bool sleepUnlessStopping(int ms) {
    std::unique_lock<std::mutex> guard(g_stopLock);
    return !g_stopWake.wait_for(guard, std::chrono::milliseconds(ms), [] { return g_stopping; });
}

void ensureUsbInit() {
    std::call_once(g_usbInit, [] { usb_init(); });
}

bool isStick(const struct usb_device *dev) {
    for (const auto &ids : kStickIds) {
        if (dev->descriptor.idVendor == ids[0] && dev->descriptor.idProduct == ids[1]) return true;
    }
    return false;
}

// Caller holds g_deviceLock.
struct usb_device *findStickLocked() {
    ensureUsbInit();
    usb_find_busses();
    usb_find_devices();
    for (struct usb_bus *bus = usb_get_busses(); bus; bus = bus->next) {
        for (struct usb_device *dev = bus->devices; dev; dev = dev->next) {
            if (isStick(dev)) return dev;
        }
    }
    return nullptr;
}

// open_dev: the first stick of the bus list as last scanned. Caller holds g_deviceLock.
HandleRef openStickLocked() {
    for (struct usb_bus *bus = usb_get_busses(); bus; bus = bus->next) {
        for (struct usb_device *dev = bus->devices; dev; dev = dev->next) {
            if (!isStick(dev)) continue;
            usb_dev_handle *handle = usb_open(dev);
            if (!handle) return nullptr;
            diag_printf_info(kTraceModule, "success: device %04X:%04X opened\n", dev->descriptor.idVendor,
                             dev->descriptor.idProduct);
            return std::make_shared<StickHandle>(handle, dev);
        }
    }
    return nullptr;
}

// The packet size of endpoint 0x01 in the first configuration; the last match wins.
u32 outPacketSizeOf(const struct usb_device *dev) {
    u32 size = 0;
    if (!dev || dev->descriptor.bNumConfigurations == 0 || !dev->config) return size;
    const struct usb_config_descriptor &config = dev->config[0];
    for (int i = 0; config.interface && i < config.bNumInterfaces; ++i) {
        const struct usb_interface &interface = config.interface[i];
        for (int j = 0; interface.altsetting && j < interface.num_altsetting; ++j) {
            const struct usb_interface_descriptor &alt = interface.altsetting[j];
            for (int k = 0; alt.endpoint && k < alt.bNumEndpoints; ++k) {
                if (alt.endpoint[k].bEndpointAddress == UCAM_EP_CMD_OUT) size = alt.endpoint[k].wMaxPacketSize;
            }
        }
    }
    return size;
}

HandleRef currentHandle() {
    std::lock_guard<std::mutex> guard(g_deviceLock);
    return g_handle;
}

// Closes the open stick once the transfers on it have returned, so that its interfaces are free
// for the next open. Caller holds g_deviceLock, which keeps new transfers from taking the handle.
void closeLocked() {
    HandleRef old = std::move(g_handle);
    for (int waited = 0; old && old.use_count() > 1 && waited < kCloseWaitMs; waited += 5) KS_OsThreadSleep(5);
}

// A stalled endpoint stays halted, and every later transfer on it fails, until the host clears it.
void clearStall(const HandleRef &handle, int endpoint, int result) {
    if (result == -EPIPE) usb_clear_halt(handle->dev(), static_cast<unsigned>(endpoint));
}

void sendEvent(u32 event) { EVENT_SendEvent(event, nullptr, 0); }

void callStatusCallback(u32 state) {
    if (UCAM_StatusCallback_t callback = g_statusCallback.load()) callback(static_cast<u8>(state));
}

void announceAbsent() {
    callStatusCallback(0);
    sendEvent(EVENT_STICK_REMOVE);
}

void announcePresent() {
    sendEvent(EVENT_STICK_INSERT);
    sendEvent(EVENT_STICK_READY);
    GetDongleInfo();
}

int sendHotReset(const HandleRef &handle) {
    return usb_control_msg(handle->dev(), 0x40, 0xA0, 0, 0, nullptr, 0, 100);
}

// The start-up hot reset: the stick leaves the bus and comes back, so the host starts from a
// freshly booted stick.
void startupHotReset() {
    HandleRef resetHandle;
    bool resetting = false;
    {
        std::lock_guard<std::mutex> guard(g_deviceLock);
        if (findStickLocked() && !g_handle) {
            resetting = true;
            g_startupReset = true;
            resetHandle = openStickLocked();
        }
    }
    if (!resetting) {
        announceAbsent();
        return;
    }
    if (resetHandle) sendHotReset(resetHandle);
    bool back = false;
    for (int poll = 0; poll < kResetPolls && !back; ++poll) {
        if (!sleepUnlessStopping(kResetPollMs)) break;
        back = UsbStick_IsInsert() == 1;
    }
    if (!back && !stopping()) {
        diag_printf_error(kTraceModule, "UsbDetect_Task stick - reset error.\n%s\n", usb_strerror());
        announceAbsent();
    }
}

void UsbDetect_Task(void *) {
    ensureUsbInit();
    startupHotReset();
    u32 previous = kNoState;
    while (!stopping()) {
        if (KS_OsSemWait(&g_resetRequest, kStatusPollMs) != 1) {
            const u32 state = static_cast<u32>(UsbStick_CheckStatus());
            if (state != previous) {
                previous = state;
                callStatusCallback(state);
                if (state == 1) announcePresent();
                else sendEvent(EVENT_STICK_REMOVE);
                sleepUnlessStopping(1000);
            }
            continue;
        }
        {
            std::lock_guard<std::mutex> guard(g_deviceLock);
            if (g_handle) {
                KS_OsThreadSleep(50);
                closeLocked();
            }
        }
        announceAbsent();
        previous = kNoState;
    }
}

// CamUsbReadCmd, telling also which handle it read on.
int readCmd(u8 *buffer, u32 *length, u32 timeoutMs, u32 *serial) {
    if (!buffer || !length) return -1;
    int result;
    {
        const HandleRef handle = currentHandle();
        if (!handle) return -1;
        if (serial) *serial = handle->serial();
        result = usb_bulk_read(handle->dev(), UCAM_EP_CMD_IN, reinterpret_cast<char *>(buffer),
                               static_cast<int>(*length), static_cast<int>(timeoutMs));
        clearStall(handle, UCAM_EP_CMD_IN, result);
    }
    if (result >= 0) {
        *length = static_cast<u32>(result);
        return result;
    }
    // A read that only timed out is the normal idle state of the channel, and has waited already.
    if (result == -ETIMEDOUT) return result;
    diag_printf_error(kTraceModule, "CamUsbReadCmd error reading:\n%s\n", usb_strerror());
    KS_OsThreadSleep(10);
    return result;
}

void UsbCmd_Task(void *) {
    u8 buffer[kCmdReadSize];
    u32 kept = 0;
    u32 keptFrom = 0;  // serial of the handle the kept bytes were read on
    while (!stopping()) {
        u32 length = sizeof buffer;
        u32 serial = 0;
        const int result = readCmd(buffer, &length, kCmdReadTimeoutMs, &serial);
        // A read that timed out has waited already.
        if (result == -ETIMEDOUT) continue;
        if (result <= 0) {
            sleepUnlessStopping(30);
            continue;
        }
        // The rest of a frame from a stick that has since left never comes: joined to the new
        // stick's first answers, it would swallow them.
        if (serial != keptFrom) kept = 0;
        keptFrom = serial;
        kept = MsgFeed(kept, buffer, static_cast<u32>(result));
    }
}

void UsbData_Task(void *) {
    int index = 0;
    while (!stopping()) {
        int result;
        {
            const HandleRef handle = currentHandle();
            if (!handle) {
                sleepUnlessStopping(5);
                continue;
            }
            result = usb_bulk_read(handle->dev(), UCAM_EP_TS_IN, reinterpret_cast<char *>(s_bReadDataBuffer[index]),
                                   UCAM_TS_CHUNK_SIZE, kTsReadTimeoutMs);
            clearStall(handle, UCAM_EP_TS_IN, result);
        }
        if (result == -ETIMEDOUT) continue;  // it has waited already
        if (result < 0) {
            sleepUnlessStopping(7);
            continue;
        }
        if (result == 0) {
            // Nothing to pass on; do not spin on a stick that answers with empty packets.
            sleepUnlessStopping(5);
            continue;
        }
        if (result % UCAM_TS_PACKET_SIZE != 0) {
            diag_printf_error(kTraceModule, "UsbData_Task invalid ts length:\n%s\n", usb_strerror());
            continue;
        }
        if (UCAM_NotifyCallback_t callback = g_tsCallback.load()) callback(s_bReadDataBuffer[index], static_cast<u32>(result));
        index ^= 1;
    }
}

void joinThread(KS_ThreadHandle_t handle, const char *name) {
    // A thread that never started (its handle is 0) has nothing to join.
    if (handle && KS_OsThreadJoin(handle) != 0) diag_printf_error(kTraceModule, "Failed to join the %s thread\n", name);
}

}  // namespace

extern "C" {

int UCAM_Initialize(void) {
    {
        std::lock_guard<std::mutex> guard(g_stopLock);
        if (g_running) {
            diag_printf_error(kTraceModule, "UCAM_Initialize() have run\r\n");
            return 1;
        }
        g_running = true;
        g_stopping = false;
    }
    if (!g_resetRequest) KS_OsSemCreate(&g_resetRequest, "ucamReset", 0);
    if (!g_startSem) KS_OsSemCreate(&g_startSem, "ucamStart", 0);
    u32 id = 0;
    g_UsbDetectTaskHandle = KS_OsThreadCreate(kLinkThreadStackWords, UsbDetect_Task, nullptr, 1, &id);
    g_UsbCmdTaskHandle = KS_OsThreadCreate(kLinkThreadStackWords, UsbCmd_Task, nullptr, 1, &id);
    g_UsbDataTaskHandle = KS_OsHighThreadCreate(0, UsbData_Task, nullptr, 1, &id);
    return 0;
}

void UCAM_RegisterNotifyCallback(UCAM_NotifyCallback_t callback) {
    if (callback) g_tsCallback = callback;
}

int CamUsbReadCmd(u8 *buffer, u32 *length, u32 timeoutMs) { return readCmd(buffer, length, timeoutMs, nullptr); }

int CamUsbWriteCmd(const u8 *buffer, u32 length, u32 timeoutMs) {
    if (!buffer && length) return -1;
    char *bytes = reinterpret_cast<char *>(const_cast<u8 *>(buffer));
    int result;
    int failure;
    {
        const HandleRef handle = currentHandle();
        if (!handle) return -1;
        result = usb_bulk_write(handle->dev(), UCAM_EP_CMD_OUT, bytes, static_cast<int>(length),
                                static_cast<int>(timeoutMs));
        failure = result < 0 ? result : 0;
        const u32 packetSize = g_outPacketSize.load();
        if (!failure && length > 0 && static_cast<u32>(result) == length && length % packetSize == 0) {
            // A transfer that fills its last packet needs a zero-length packet to end it.
            const int zlp = usb_bulk_write(handle->dev(), UCAM_EP_CMD_OUT, bytes, 0, static_cast<int>(timeoutMs));
            if (zlp < 0) failure = zlp;
        }
        clearStall(handle, UCAM_EP_CMD_OUT, failure);
    }
    if (failure) {
        diag_printf_error(kTraceModule, "CamUsbWriteCmd error writing:\n%s\n", usb_strerror());
        KS_OsThreadSleep(1000);
        return failure;
    }
    return result;
}

int Ucam_Reset(void) {
    if (g_resetRequest) KS_OsSemRelease(&g_resetRequest);
    return 0;
}

int UsbStick_IsInsert(void) {
    std::lock_guard<std::mutex> guard(g_deviceLock);
    return findStickLocked() ? 1 : 0;
}

int UsbStick_CheckStatus(void) {
    std::lock_guard<std::mutex> guard(g_deviceLock);
    const struct usb_device *present = findStickLocked();
    if (!present) {
        closeLocked();
        return 0;
    }
    if (g_handle) {
        if (g_handle->isOn(present)) return 1;
        // It went and came back between two checks: the open handle is dead. Reported absent
        // once, so the next check opens it again and the stick is announced anew.
        closeLocked();
        return 0;
    }
    HandleRef handle = openStickLocked();
    if (!handle) return 0;
    if (const u32 size = outPacketSizeOf(usb_device(handle->dev()))) g_outPacketSize = size;
    for (int interface = 0; interface < kInterfaces; ++interface) {
        if (!handle->claim(interface)) {
            diag_printf_error(kTraceModule, "Ucam_DevInit error claiming interface #%d:\n%s\n", interface, usb_strerror());
            return 0;
        }
    }
    g_handle = std::move(handle);
    return 1;
}

int UsbStick_NotifyStatus(void) {
    std::lock_guard<std::mutex> guard(g_notifyLock);
    const u32 state = static_cast<u32>(UsbStick_CheckStatus());
    if (state != g_notifyLastState) {
        callStatusCallback(state);
        g_notifyLastState = state;
        if (state == 1) {
            g_startupReset = false;
            announcePresent();
        } else if (!g_startupReset) {
            sendEvent(EVENT_STICK_REMOVE);
        }
    }
    return static_cast<int>(state);
}

void CamUsbStatusChanged(UCAM_StatusCallback_t callback) {
    g_statusCallback = callback;
    if (g_startSem) KS_OsSemRelease(&g_startSem);
}

void UcamTask_Cancel(void) {
    {
        std::lock_guard<std::mutex> guard(g_stopLock);
        if (!g_running) return;
        g_stopping = true;
    }
    g_stopWake.notify_all();
    joinThread(g_UsbDetectTaskHandle, "g_UsbDetectTaskHandle");
    joinThread(g_UsbDataTaskHandle, "g_UsbDataTaskHandle");
    joinThread(g_UsbCmdTaskHandle, "g_UsbCmdTaskHandle");
    std::lock_guard<std::mutex> guard(g_stopLock);
    g_running = false;
}

int Ucam_Open(void) {
    std::lock_guard<std::mutex> guard(g_deviceLock);
    if (g_handle) return 0;
    if (!findStickLocked()) return -1;
    HandleRef handle = openStickLocked();
    if (!handle || !handle->claim(0)) return -1;
    g_handle = std::move(handle);
    return 0;
}

int Ucam_HotReset(void) {
    const HandleRef handle = currentHandle();
    return handle && sendHotReset(handle) >= 0 ? 0 : -1;
}

int Ucam_Close(void) {
    std::lock_guard<std::mutex> guard(g_deviceLock);
    if (!g_handle) return -1;
    closeLocked();
    return 0;
}

int Ucam_DevDeinit(void) {
    g_startupReset = false;
    return Ucam_Close();
}

}  // extern "C"
