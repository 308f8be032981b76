// The test controls of vstick_control.h.

#include "stick.h"

using vstick::Stick;

namespace {

Stick &stick() { return Stick::configured(); }

}  // namespace

extern "C" {

int vstick_configure(const char *dir) { return Stick::instance().configure(dir); }

void vstick_plug(void) { stick().plug(); }

void vstick_unplug(void) { stick().unplug(); }

int vstick_is_plugged(void) { return stick().plugged() ? 1 : 0; }

unsigned vstick_generation(void) { return stick().generation(); }

void vstick_set_reset_absence_ms(unsigned ms) { stick().setResetAbsence(ms); }

void vstick_get_violations(vstick_violations_t *out) {
    if (!out) return;
    const vstick::Violations v = stick().violations();
    out->bad_marker = v.badMarker;
    out->length_mismatch = v.lengthMismatch;
    out->malformed = v.malformed;
}

size_t vstick_ca_pmt_count(void) { return stick().caPmtCount(); }

long vstick_ca_pmt(size_t index, void *buf, size_t capacity) { return stick().caPmt(index, buf, capacity); }

size_t vstick_enter_menu_count(void) { return stick().enterMenuCount(); }
size_t vstick_standby_count(void) { return stick().standbyCount(); }

void vstick_set_pacing(int mode, unsigned bits_per_second) {
    const vstick::Pacing pacing = mode == VSTICK_PACE_FIXED  ? vstick::Pacing::Fixed
                                  : mode == VSTICK_PACE_NONE ? vstick::Pacing::None
                                                             : vstick::Pacing::Pcr;
    stick().setPacing(pacing, bits_per_second);
}

void vstick_set_signal(unsigned khz, int lock, int strength, int quality) {
    stick().setSignal(khz, vstick::SignalState{lock, strength, quality});
}

void vstick_clear_signal(unsigned khz) { stick().clearSignal(khz); }

int vstick_send_operator_info(const char *text) {
    return stick().sendOperatorInfo(text ? text : "") ? 0 : -1;
}

int vstick_current_tune(unsigned *khz, int *plp_id) {
    uint32_t frequency = 0;
    int plp = -1;
    const bool tuned = stick().currentTune(frequency, plp);
    if (khz) *khz = frequency;
    if (plp_id) *plp_id = plp;
    return tuned ? 1 : 0;
}

}  // extern "C"
