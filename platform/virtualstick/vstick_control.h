#ifndef VSTICK_CONTROL_H
#define VSTICK_CONTROL_H
/* Control of the virtual stick for tests: what a person does with the real stick (plug, unplug,
 * signal), the settings a test needs to keep short, and what the stick saw of the host.
 * Whole-program runs reach the same controls through the control socket (see README.md). */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Loads the configuration of folder dir (NULL: $VSTICK_DIR) and puts the stick back in its start
 * state: plugged as stick.ini says, untuned, counters and records cleared, overrides dropped.
 * 0, or -1 when dir is not a readable folder (the stick then runs on defaults and serves no
 * stream). Problems are printed on standard error. */
int vstick_configure(const char *dir);

/* The stick arrives as a new device generation (nothing when it is already there) or leaves at
 * once: every transfer on its handles, including blocked reads, then fails with -19. */
void vstick_plug(void);
void vstick_unplug(void);
int vstick_is_plugged(void);
/* Counts every arrival of the device (plug, return after a reset, firmware re-enumeration). */
unsigned vstick_generation(void);

/* How long the stick stays away after the hot-reset request or a firmware download. */
void vstick_set_reset_absence_ms(unsigned ms);

/* Protocol violations the stick saw on its command endpoint since the last vstick_configure. */
typedef struct {
    unsigned bad_marker;      /* bytes where a frame should start */
    unsigned length_mismatch; /* frame, length_field or message lengths that disagree */
    unsigned malformed;       /* whole frames with content the stick does not accept */
} vstick_violations_t;
void vstick_get_violations(vstick_violations_t *out);

/* CA PMT APDUs (tag 9F 80 32 onwards) received in private messages 0x2004, in order. */
size_t vstick_ca_pmt_count(void);
/* Copies CA PMT number index (0 first) into buf when it fits; returns its length, or -1. */
long vstick_ca_pmt(size_t index, void *buf, size_t capacity);
/* enter_menu APDUs (9F 80 22 00) received. */
size_t vstick_enter_menu_count(void);
/* Standby requests (private tag 7) received. */
size_t vstick_standby_count(void);

/* Pacing of the transport stream: by the file's PCRs, at a fixed rate, or as fast as read. */
enum { VSTICK_PACE_PCR = 0, VSTICK_PACE_FIXED = 1, VSTICK_PACE_NONE = 2 };
/* bits_per_second is the fixed rate, and the rate of a file without usable PCRs. */
void vstick_set_pacing(int mode, unsigned bits_per_second);

/* Signal of a frequency in kHz, over stick.ini: lock 0 unlocked, 1 locked, 2 tuner fault;
 * strength and quality 0 to 100. Applies at once to the status answers and the stream, and to
 * later tunes. vstick_clear_signal(0) drops every override. */
void vstick_set_signal(unsigned khz, int lock, int strength, int quality);
void vstick_clear_signal(unsigned khz);

/* Queues the unsolicited operator service information (private tag 82) with text as its data.
 * 0, or -1 when the stick is not plugged. */
int vstick_send_operator_info(const char *text);

/* The tuner's current request: 1 with its frequency (kHz) and PLP id (-1 for none), 0 untuned. */
int vstick_current_tune(unsigned *khz, int *plp_id);

#ifdef __cplusplus
}
#endif

#endif
