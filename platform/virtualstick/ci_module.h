#pragma once
// The CA module behind the stick's common interface, as the host's CI stack meets it: it opens
// sessions to the host's resources and answers as a module does. The session layer between the
// two is not part of the host; tests carry the module's requests and the host's answers through
// the vstick_ci_* controls. Its APDU reader and writer are its own, so module and host check each
// other.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "stick_config.h"

namespace vstick {

struct CiRequest {
    int kind = 0;  // VSTICK_CI_* of vstick_control.h
    unsigned connection = 0;
    uint32_t resource = 0;
    unsigned session = 0;
    std::vector<uint8_t> apdu;
};

class CaModule {
public:
    static CaModule &instance();

    // Settings of stick.ini; drops sessions, requests and records.
    void configure(const CiConfig &cfg);
    // The stick arrives or leaves; the module connects or drops its connection.
    void present(bool there);
    // A session layer carries the module's requests from now on.
    void attach();

    bool nextRequest(CiRequest &out, unsigned waitMs);
    void sessionAnswer(uint32_t resource, unsigned session, int status);
    void deliver(unsigned session, const uint8_t *apdu, size_t length);
    void sessionClosed(unsigned session);

    // enter_menu on the command channel: the MMI script starts (on a new MMI session if needed).
    void enterMenu();
    // A CA PMT for the program reached the stick: the first for mmi_open_on_ca_pmt starts the MMI
    // script unasked (once the module's sessions to the host stand).
    void caPmt(unsigned programNumber);
    int send(uint32_t resource, const uint8_t *apdu, size_t length);
    // A private message in an SAS_async_msg on its SAS session; 0, or -1 without one.
    int sasPrivate(unsigned tag, const uint8_t *data, size_t length);
    int close(uint32_t resource);
    int sessionStatus(uint32_t resource);
    size_t receivedCount(uint32_t resource);
    long received(uint32_t resource, size_t index, void *buf, size_t capacity, unsigned long long *ms);

private:
    using Clock = std::chrono::steady_clock;
    struct Received {
        unsigned long long ms;
        std::vector<uint8_t> apdu;
    };

    CaModule() = default;
    void connectLocked();
    void openLocked(uint32_t resource);
    void sendLocked(uint32_t resource, uint32_t tag, const std::vector<uint8_t> &body);
    void pushLocked(CiRequest request);
    void onApduLocked(uint32_t resource, uint32_t tag, const std::vector<uint8_t> &body);
    uint32_t resourceOfLocked(unsigned session) const;
    void enterMenuLocked();
    bool sessionsStandLocked() const;
    void startMmiLocked();
    void sendMmiPageLocked();

    static constexpr size_t kNoMmiPage = static_cast<size_t>(-1);

    std::mutex lock_;
    std::condition_variable requested_;
    CiConfig cfg_;
    bool present_ = false;
    bool attached_ = false;
    bool connected_ = false;
    bool othersOpened_ = false;
    uint8_t sasMessageNb_ = 0;
    size_t mmiPage_ = kNoMmiPage;  // the script's page shown, or none running
    bool unaskedDone_ = false;     // the CA PMT that opens the script came (since configure)
    bool unaskedPending_ = false;  // it came before the module's sessions stood
    std::deque<CiRequest> requests_;
    std::map<uint32_t, unsigned> sessions_;  // resource -> open session
    std::map<uint32_t, int> statuses_;       // resource -> last open answer
    std::map<uint32_t, std::vector<Received>> received_;
    Clock::time_point epoch_ = Clock::now();
};

// The module's APDU coding: tag, length_field, body. Public for its tests.
std::vector<uint8_t> encodeApdu(uint32_t tag, const std::vector<uint8_t> &body);
// Splits a block into (tag, body) pairs; false when an APDU runs past the block.
bool decodeApdus(const uint8_t *data, size_t length, std::vector<std::pair<uint32_t, std::vector<uint8_t>>> &out);

}  // namespace vstick
