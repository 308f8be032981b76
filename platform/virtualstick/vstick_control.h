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

/* The endpoint (0x01, 0x82 or 0x84) stalls, as a stick's does on an overflow: every transfer on it,
 * including a blocked read, fails with -32 (EPIPE) until the host calls usb_clear_halt on it. The
 * halt ends with the device generation. 0, or -1 for another address. */
int vstick_halt_endpoint(unsigned endpoint);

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

/* Firmware upgrade. Update checks (private tag 49) received: their 11-byte bodies, in order. */
size_t vstick_upgrade_request_count(void);
/* Copies body number index into buf when it fits; its length, or -1. */
long vstick_upgrade_request(size_t index, void *buf, size_t capacity);

/* Firmware blocks (private tag 4096) received, in order, as the host framed them. */
typedef struct {
    unsigned id;
    unsigned count;
    unsigned total;                 /* file size the block names */
    unsigned length;                /* data bytes it carries */
    unsigned char length_field[4];  /* the APDU's length_field as written */
    unsigned length_field_size;
} vstick_firmware_block_t;
size_t vstick_firmware_block_count(void);
/* 0 with block number index, -1 none. */
int vstick_firmware_block(size_t index, vstick_firmware_block_t *out);
/* The blocks of the last download that reached its last block, joined: copied into buf when it
 * fits; its length, or -1 when no download got that far. */
long vstick_firmware_image(void *buf, size_t capacity);
/* The stick also writes that image's summary, "size=<bytes> crc32=<8 hex digits>" and a newline, to
 * this file in VSTICK_DIR, where it stays after the host's process has ended. */
#define VSTICK_FIRMWARE_SUMMARY_FILE "firmware-image"

/* With firmware_check = yes in stick.ini an image must end with this trailer: "VSFW", the version
 * the stick then reports (up to 31 characters without '#', NUL-padded to 32 bytes) and the CRC-32
 * (zlib's) of every byte before that CRC, big-endian. An image that fails the check ends its
 * download with result VSTICK_FIRMWARE_BAD_IMAGE and the stick keeps its version. */
#define VSTICK_FIRMWARE_TRAILER_SIZE 40
#define VSTICK_FIRMWARE_VERSION_SIZE 32
#define VSTICK_FIRMWARE_BAD_IMAGE 4

/* Pacing of the transport stream: by the file's PCRs, at a fixed rate, or as fast as read. */
enum { VSTICK_PACE_PCR = 0, VSTICK_PACE_FIXED = 1, VSTICK_PACE_NONE = 2 };
/* bits_per_second is the fixed rate, and the rate of a file without usable PCRs. */
void vstick_set_pacing(int mode, unsigned bits_per_second);

/* Signal of a frequency in kHz, over stick.ini: lock 0 unlocked, 1 locked, 2 tuner fault;
 * strength and quality 0 to 100. Applies at once to the status answers and the stream, and to
 * later tunes. vstick_clear_signal(0) drops every override. */
void vstick_set_signal(unsigned khz, int lock, int strength, int quality);
void vstick_clear_signal(unsigned khz);

/* Holds back the answer to the next tune of khz, every reply after it and that tune's stream until
 * vstick_release_tune(), so a test can act while the host waits on that frequency (a scan at a
 * known point). vstick_held_tune() is the frequency whose answer is held now, else 0. Release also
 * drops a hold not yet taken. */
void vstick_hold_tune(unsigned khz);
unsigned vstick_held_tune(void);
void vstick_release_tune(void);

/* The tuning in bytes 0 to 12 of the stick's status answer, in the stick's own layout (the host
 * passes these bytes on unread; zeros while untuned). 0, or -1 when the answer is shorter. */
typedef struct {
    unsigned khz;
    unsigned char bandwidth;
    unsigned char tuner_type;
    unsigned char plp_id; /* 0xFF without a PLP */
} vstick_status_tuning_t;
int vstick_read_status_tuning(const void *answer, size_t length, vstick_status_tuning_t *out);

/* Queues the unsolicited operator service information (private tag 82) with text as its data.
 * 0, or -1 when the stick is not plugged. */
int vstick_send_operator_info(const char *text);

/* Runs one command line of the control socket (see README.md) and copies its answer line into
 * answer (cut to capacity, NUL-terminated; answer may be null). 0 for an "ok" answer, -1 otherwise. */
int vstick_control(const char *line, char *answer, size_t capacity);

/* Queues a private message {tag, length, data} on the command channel as the stick's own, whatever
 * it holds (tests: messages the stick would not build). 0, or -1 when the stick is not plugged or
 * the data is longer than 65531 bytes. */
int vstick_send_private(unsigned tag, const void *data, size_t length);

/* The tuner's current request: 1 with its frequency (kHz) and PLP id (-1 for none), 0 untuned. */
int vstick_current_tune(unsigned *khz, int *plp_id);

/* The CA module behind the common interface. A real stick's session layer is not known; the
 * program's CI session task finds these controls at run time and carries the module's requests to
 * the host's application proxy and the answers back. The module connects (connection 1) when the
 * stick is there and the session task has attached, and opens its resource manager session; after the host's profile_reply it opens
 * application information, CA support, date-time and host control. It answers profile_enq,
 * profile_changed, application_info_enq and ca_info_enq from stick.ini's [ci] settings. With an MMI
 * script in [ci] (mmi_page lines), enter_menu on the command channel or its application session
 * opens an MMI session and shows the script's pages one answer after another, then closes it;
 * mmi_open_on_ca_pmt in [ci] runs it unasked after the first CA PMT of that program. */
enum { VSTICK_CI_OPEN = 1, VSTICK_CI_APDU = 2, VSTICK_CI_CLOSE = 3, VSTICK_CI_DISCONNECT = 4 };
typedef struct {
    int kind;              /* VSTICK_CI_* */
    unsigned connection;   /* transport connection */
    unsigned resource;     /* OPEN: the resource asked for; APDU, CLOSE: the session's resource */
    unsigned session;      /* APDU, CLOSE */
    size_t length;         /* APDU: bytes in apdu */
    unsigned char apdu[4096];
} vstick_ci_request_t;
void vstick_ci_attach(void);
/* The module's next request, waiting up to wait_ms: 1 with it, 0 none (an APDU longer than the
 * record is cut). */
int vstick_ci_next_request(vstick_ci_request_t *out, unsigned wait_ms);
/* The host's answer to the module's open request for resource: session number and status. */
void vstick_ci_session_answer(unsigned resource, unsigned session, int status);
/* APDUs the host sent on a session, and the host's close of one. */
void vstick_ci_deliver(unsigned session, const void *apdu, size_t length);
void vstick_ci_session_closed(unsigned session);
/* The module sends these APDU bytes on its session to resource (a tune, profile_changed, a
 * date_time_enq ...), or closes that session. 0, or -1 with no such session open. */
int vstick_ci_send(unsigned resource, const void *apdu, size_t length);
int vstick_ci_close(unsigned resource);
/* With [ci] sas_applications set, the module also opens a session to the host's specific
 * application support resource (0x00961001) and confirms SAS_connect_rqst with status 0 for the ids
 * it knows, 1 for others. This sends one private message {tag, length, data} in an SAS_async_msg
 * (message_nb counting up) on that session. For tag 35 (operator message) data is the destination
 * (low 4 bits) and the body, which the module frames with their length and its own CRC-16.
 * 0, or -1 with no SAS session open. */
int vstick_ci_sas_private(unsigned tag, const void *data, size_t length);
/* The last open answer for resource, -1 none. */
int vstick_ci_session_status(unsigned resource);
/* What the module received on its session to resource, in order, with the milliseconds since
 * the configuration: its length, or -1 when there is no such record or it does not fit. */
size_t vstick_ci_received_count(unsigned resource);
long vstick_ci_received(unsigned resource, size_t index, void *buf, size_t capacity, unsigned long long *ms);

#ifdef __cplusplus
}
#endif

#endif
