#pragma once
// The records that the CI stack and the stick services hand to the user interface: a CI menu or
// list and a CI enquiry (the MMI resource's), an operator message notice (the message store's) and
// the stick information. Fixed layouts.

#include <cstddef>

#include "ccamsg.h"
#include "ci_mmi.h"
#include "ks_types.h"

#define DONGLE_INFO_TEXT_SIZE 50

// The stick information of event 13: five NUL-terminated texts.
typedef struct {
    char serialNumber[DONGLE_INFO_TEXT_SIZE];
    char softwareVersion[DONGLE_INFO_TEXT_SIZE];
    char caId[DONGLE_INFO_TEXT_SIZE];
    char chipId[DONGLE_INFO_TEXT_SIZE];
    char displaySerial[DONGLE_INFO_TEXT_SIZE];
} dongle_info;

static_assert(sizeof(dongle_info) == 250, "dongle_info is 250 bytes");
