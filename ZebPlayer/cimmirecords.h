#pragma once
// The records that the CI stack and the stick services hand to the user interface: a CI menu or
// list, a CI enquiry, an operator message notice and the stick information. Fixed layouts.

#include <cstddef>

#include "ks_types.h"

#define CI_MENU_MAX_ITEMS 256
#define DONGLE_INFO_TEXT_SIZE 50

// A text of a menu with its length in bytes.
typedef struct {
    char *text;
    int length;
} menu_text_t;

// A CI menu or list; in the bridge's copy every present text is NUL-terminated.
typedef struct {
    menu_text_t title;
    menu_text_t subtitle;
    menu_text_t bottom;
    u8 itemCount;
    menu_text_t items[CI_MENU_MAX_ITEMS];
} menu_t;

// A CI enquiry: the prompt and how the answer is to be typed.
typedef struct {
    u8 blindAnswer;
    u8 answerLength;
    char *text;  // may be NULL
    u32 textLength;
} mmiEnq_t;

// An operator message notice of the message store.
typedef struct {
    u8 m_bIndex;
    u8 reserved0[7];
    u8 m_bStatus;  // 0 empty, 1 new, 2 read
    u8 m_pbText[512];
    u8 reserved1;
    u16 m_wDataLen;
    u32 m_wMsgType;  // 1, 3, 5 forced; 0, 2, 4 normal
    u16 m_wDuration;  // seconds, 0 unlimited
    u8 reserved2[2];
    u8 m_bFlashing;
    u8 m_bTitle;
    u8 m_bSize;  // percent of the window
    u8 reserved3[21];
} IrdMsgInfo_t;

// The stick information of event 13: five NUL-terminated texts.
typedef struct {
    char serialNumber[DONGLE_INFO_TEXT_SIZE];
    char softwareVersion[DONGLE_INFO_TEXT_SIZE];
    char caId[DONGLE_INFO_TEXT_SIZE];
    char chipId[DONGLE_INFO_TEXT_SIZE];
    char displaySerial[DONGLE_INFO_TEXT_SIZE];
} dongle_info;

static_assert(sizeof(menu_t) == 4152, "menu_t is 4152 bytes");
static_assert(offsetof(menu_t, itemCount) == 48 && offsetof(menu_t, items) == 56, "menu_t layout");
static_assert(sizeof(IrdMsgInfo_t) == 556, "IrdMsgInfo_t is 556 bytes");
static_assert(offsetof(IrdMsgInfo_t, m_bStatus) == 8 && offsetof(IrdMsgInfo_t, m_pbText) == 9 &&
                  offsetof(IrdMsgInfo_t, m_wDataLen) == 522 && offsetof(IrdMsgInfo_t, m_wMsgType) == 524 &&
                  offsetof(IrdMsgInfo_t, m_wDuration) == 528 && offsetof(IrdMsgInfo_t, m_bFlashing) == 532 &&
                  offsetof(IrdMsgInfo_t, m_bSize) == 534,
              "IrdMsgInfo_t layout");
static_assert(sizeof(dongle_info) == 250, "dongle_info is 250 bytes");
