#pragma once
// APDU coding of the CI stack: a 24-bit tag, a length_field and a body (EN 50221 form).
//
// length_field: one byte below 0x80 holds the length itself; otherwise the low 7 bits give the
// number of length bytes that follow, most significant first (the writer uses 0x81 to 0x84).

#include "ks_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// APDU tags the system sends or accepts.
#define APDU_TAG_PROFILE_ENQ 0x9F8010u
#define APDU_TAG_PROFILE_REPLY 0x9F8011u
#define APDU_TAG_PROFILE_CHANGED 0x9F8012u
#define APDU_TAG_APPLICATION_INFO_ENQ 0x9F8020u
#define APDU_TAG_APPLICATION_INFO 0x9F8021u
#define APDU_TAG_ENTER_MENU 0x9F8022u
#define APDU_TAG_CA_INFO_ENQ 0x9F8030u
#define APDU_TAG_CA_INFO 0x9F8031u
#define APDU_TAG_CA_PMT 0x9F8032u
#define APDU_TAG_CA_PMT_REPLY 0x9F8033u
#define APDU_TAG_HC_TUNE 0x9F8400u
#define APDU_TAG_DATE_TIME_ENQ 0x9F8440u
#define APDU_TAG_DATE_TIME 0x9F8441u
#define APDU_TAG_DISPLAY_CONTROL 0x9F8801u
#define APDU_TAG_DISPLAY_REPLY 0x9F8802u
#define APDU_TAG_TEXT_LAST 0x9F8803u
#define APDU_TAG_ENQ 0x9F8807u
#define APDU_TAG_ANSW 0x9F8808u
#define APDU_TAG_MENU_LAST 0x9F8809u
#define APDU_TAG_MENU_ANSW 0x9F880Bu
#define APDU_TAG_LIST_LAST 0x9F880Cu
#define APDU_TAG_SAS_CONNECT_RQST 0x9F9A00u
#define APDU_TAG_SAS_CONNECT_CNF 0x9F9A01u
#define APDU_TAG_SAS_ASYNC_MSG 0x9F9A07u

#define APDU_TAG_SIZE 3
// The longest length_field the writer produces (0x84 and four bytes).
#define APDU_MAX_LENGTH_FIELD_SIZE 5

// Cursor of the writer and reader functions. Writers: count is where the next byte goes. Readers:
// count is the number of valid bytes. The caller sizes data; the cursor does not know its capacity.
typedef struct {
    u8 *data;
    i32 count;
} apdu_buf_t;

// Writes the length_field of `length` to dest (when not NULL); returns its size, 1 to 5.
u8 asnWriteApduLengthField(u8 *dest, u32 length);

// Reads the length_field at src with `available` bytes readable; stores the length (low 32 bits)
// when `length` is not NULL and returns the field's size. A field that claims more bytes than are
// available gives length 0 and returns `available` (low 8 bits). The first byte is always read.
u8 asnReadApduLengthField(const u8 *src, u32 available, u32 *length);

// Decodes the head of the APDU of `size` bytes at apdu: stores the tag and the body length and
// returns the first body byte, or NULL when an argument is missing or the tag and length_field do
// not lie within size. The body is not checked against size: callers count the bytes they have.
const u8 *decode_apdu(const u8 *apdu, u32 size, u32 *tag, u32 *length);

int KS_ApduTagWrite(apdu_buf_t *buf, u32 tag);
int KS_ApduLengthFieldWrite(apdu_buf_t *buf, u32 length);
int appBodyFieldWrite(apdu_buf_t *buf, const u8 *body, u32 length);

// Reads the tag at `position`; stores the index of its last byte in *last. A tag that does not lie
// wholly within count gives tag 0 and *last = count.
u32 KS_ApduTagRead(const apdu_buf_t *buf, i32 position, i32 *last);
// Reads the length_field at `position`; stores the index of its last byte in *last. A position at
// or beyond count gives length 0 and *last = count.
u32 KS_ApduLengthFieldRead(const apdu_buf_t *buf, i32 position, i32 *last);

#ifdef __cplusplus
}
#endif
