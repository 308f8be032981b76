#pragma once
// Debian's libusb 0.1 header, included with default visibility so that the library exports exactly
// these names (everything else is hidden), and the handle record that the header leaves open.

#pragma GCC visibility push(default)
#include <usb.h>

#include "vstick_control.h"
#pragma GCC visibility pop

#include <cstdint>

struct usb_dev_handle {
    uint32_t generation = 0;  // the device generation it was opened on
    struct usb_device *device = nullptr;
    bool closed = false;
    bool claimed[2] = {false, false};
};
