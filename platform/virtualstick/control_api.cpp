// The test controls of vstick_control.h.

#include <algorithm>
#include <cstring>

#include "ci_module.h"
#include "control_socket.h"
#include "stick.h"
#include "vstick_control.h"

using vstick::Stick;

namespace {

// vstick_configure goes to Stick::instance() instead, with the directory it is given.
Stick &stick() { return Stick::configured(); }

}  // namespace

extern "C" {

int vstick_configure(const char *dir) { return Stick::instance().configure(dir); }

void vstick_plug(void) { stick().plug(); }

void vstick_unplug(void) { stick().unplug(); }

int vstick_is_plugged(void) { return stick().plugged() ? 1 : 0; }

unsigned vstick_generation(void) { return stick().generation(); }

// Turns the stick's bool into the 0 or -1 that C callers of this API test for.
int vstick_halt_endpoint(unsigned endpoint) { return stick().halt(static_cast<int>(endpoint)) ? 0 : -1; }

// Parses into locals and copies at the end, so *out is untouched when the answer cannot be read. A
// null out also gives -1, before any parsing.
int vstick_read_status_tuning(const void *answer, size_t length, vstick_status_tuning_t *out) {
    uint32_t khz = 0;
    uint8_t bandwidth = 0, type = 0, plpId = 0;
    if (!out || !vstick::readStatusTuning(static_cast<const uint8_t *>(answer), length, khz, bandwidth, type, plpId)) {
        return -1;
    }
    out->khz = khz;
    out->bandwidth = bandwidth;
    out->tuner_type = type;
    out->plp_id = plpId;
    return 0;
}

void vstick_set_reset_absence_ms(unsigned ms) { stick().setResetAbsence(ms); }

void vstick_get_violations(vstick_violations_t *out) {
    if (!out) return;
    // The counters are taken in one call, so the three fields come from the same copy.
    const vstick::Violations v = stick().violations();
    out->bad_marker = v.badMarker;
    out->length_mismatch = v.lengthMismatch;
    out->malformed = v.malformed;
}

size_t vstick_ca_pmt_count(void) { return stick().caPmtCount(); }

long vstick_ca_pmt(size_t index, void *buf, size_t capacity) { return stick().caPmt(index, buf, capacity); }

size_t vstick_enter_menu_count(void) { return stick().enterMenuCount(); }

size_t vstick_upgrade_request_count(void) { return stick().upgradeRequestCount(); }
long vstick_upgrade_request(size_t index, void *buf, size_t capacity) { return stick().upgradeRequest(index, buf, capacity); }
size_t vstick_firmware_block_count(void) { return stick().firmwareBlockCount(); }
int vstick_firmware_block(size_t index, vstick_firmware_block_t *out) { return stick().firmwareBlock(index, out); }
long vstick_firmware_image(void *buf, size_t capacity) { return stick().firmwareImage(buf, capacity); }
size_t vstick_standby_count(void) { return stick().standbyCount(); }

// A mode that is neither fixed nor none selects Pcr. The rate is passed on in each mode.
void vstick_set_pacing(int mode, unsigned bits_per_second) {
    const vstick::Pacing pacing = mode == VSTICK_PACE_FIXED  ? vstick::Pacing::Fixed
                                  : mode == VSTICK_PACE_NONE ? vstick::Pacing::None
                                                             : vstick::Pacing::Pcr;
    stick().setPacing(pacing, bits_per_second);
}

// This wrapper applies no ranges; the text command "signal" checks its numbers before it calls the
// same method.
void vstick_set_signal(unsigned khz, int lock, int strength, int quality) {
    stick().setSignal(khz, vstick::SignalState{lock, strength, quality});
}

void vstick_clear_signal(unsigned khz) { stick().clearSignal(khz); }

void vstick_hold_tune(unsigned khz) { stick().holdTune(khz); }

unsigned vstick_held_tune(void) { return stick().heldTune(); }

void vstick_release_tune(void) { stick().releaseTune(); }

// A null line runs as an empty command and gives -1. The result depends on the whole answer, so it
// is right even when the answer buffer is null or too short.
int vstick_control(const char *line, char *answer, size_t capacity) {
    const std::string result = vstick::runControlCommand(line ? line : "");
    if (answer && capacity > 0) {
        // One byte is kept for the terminator: a capacity of 8 receives at most 7 characters.
        const size_t n = std::min(result.size(), capacity - 1);
        std::memcpy(answer, result.data(), n);
        answer[n] = '\0';
    }
    // Searching from position 0 makes this a prefix test, so "ok" further on in an error text does
    // not count.
    return result.rfind("ok", 0) == 0 ? 0 : -1;
}

int vstick_send_private(unsigned tag, const void *data, size_t length) {
    // The length limit of 65531 leaves room for four more bytes within a 16-bit length. Null data
    // is accepted with length 0, which gives an empty vector below.
    if (tag > 0xFFFF || length > 0xFFFF - 4 || (!data && length > 0)) return -1;
    const auto *bytes = static_cast<const uint8_t *>(data);
    return stick().sendPrivate(static_cast<uint16_t>(tag), std::vector<uint8_t>(bytes, bytes + length)) ? 0 : -1;
}

// A null text is sent as an empty one.
int vstick_send_operator_info(const char *text) {
    return stick().sendOperatorInfo(text ? text : "") ? 0 : -1;
}

// Both outputs are optional and are written even when the result is 0; they then hold 0 and -1
// unless currentTune changed them.
int vstick_current_tune(unsigned *khz, int *plp_id) {
    uint32_t frequency = 0;
    int plp = -1;
    const bool tuned = stick().currentTune(frequency, plp);
    if (khz) *khz = frequency;
    if (plp_id) *plp_id = plp;
    return tuned ? 1 : 0;
}

}  // extern "C"

// The CA module's controls.
extern "C" {

void vstick_ci_attach(void) {
    // Called for its effect alone, before the module is attached: attach may queue the first open
    // request at once if the module is present and enabled.
    stick();
    vstick::CaModule::instance().attach();
}

// Returns 1 with a request and 0 on timeout. The null check comes before the queue is touched, so
// such a call does not lose a request.
int vstick_ci_next_request(vstick_ci_request_t *out, unsigned wait_ms) {
    if (!out) return 0;
    vstick::CiRequest request;
    if (!vstick::CaModule::instance().nextRequest(request, wait_ms)) return 0;
    out->kind = request.kind;
    out->connection = request.connection;
    out->resource = request.resource;
    out->session = request.session;
    // An APDU larger than the fixed array is cut to fit, and length tells how many bytes were
    // copied.
    out->length = std::min(request.apdu.size(), sizeof out->apdu);
    if (out->length) std::memcpy(out->apdu, request.apdu.data(), out->length);
    return 1;
}

// Status 0 enters the session under its resource; any other value is just recorded as a refusal.
void vstick_ci_session_answer(unsigned resource, unsigned session, int status) {
    vstick::CaModule::instance().sessionAnswer(resource, session, status);
}

// Null data with a length is ignored, and the caller gets no sign of it. Null with length 0 is
// delivered as an empty block.
void vstick_ci_deliver(unsigned session, const void *apdu, size_t length) {
    if (!apdu && length) return;
    vstick::CaModule::instance().deliver(session, static_cast<const uint8_t *>(apdu), length);
}

void vstick_ci_session_closed(unsigned session) { vstick::CaModule::instance().sessionClosed(session); }

// The caller supplies the complete APDU, tag and length included.
int vstick_ci_send(unsigned resource, const void *apdu, size_t length) {
    if (!apdu && length) return -1;
    return vstick::CaModule::instance().send(resource, static_cast<const uint8_t *>(apdu), length);
}

// Here data is the payload alone, since sasPrivate builds the message around it. Without an open
// SAS session the result is -1.
int vstick_ci_sas_private(unsigned tag, const void *data, size_t length) {
    if (!data && length != 0) return -1;
    return vstick::CaModule::instance().sasPrivate(tag, static_cast<const uint8_t *>(data), length);
}

int vstick_ci_close(unsigned resource) { return vstick::CaModule::instance().close(resource); }

// A result of -1 can mean that no answer has come yet, so a test may poll this after it answers an
// open.
int vstick_ci_session_status(unsigned resource) { return vstick::CaModule::instance().sessionStatus(resource); }

size_t vstick_ci_received_count(unsigned resource) { return vstick::CaModule::instance().receivedCount(resource); }

// Returns the number of bytes copied, which may be 0 for an empty record, or -1 when the index or
// the buffer does not fit. ms may be null.
long vstick_ci_received(unsigned resource, size_t index, void *buf, size_t capacity, unsigned long long *ms) {
    return vstick::CaModule::instance().received(resource, index, buf, capacity, ms);
}

}  // extern "C"
