#pragma once
// stick.ini for the virtual stick, written from a template (tools/tsgen/stick.ini.in) so its
// format can follow the stick without touching the generator.
//
// Template syntax: lines between "@BEGIN_MUX@" and "@END_MUX@" repeat for every multiplex file,
// lines between "@BEGIN_FREQUENCY@" and "@END_FREQUENCY@" for every frequency (its PLPs together).
// Placeholders: @NETWORK_NAME@, @START@, @DURATION@ anywhere; @FILE@, @TRANSPORT_STREAM_ID@,
// @PLP_ID@ (empty for DVB-T) in a mux block; @FILES@ and @PLP_IDS@ (comma-separated) in a frequency
// block; @FREQUENCY_KHZ@, @SYSTEM@ (dvb-t, dvb-t2), @TUNER_TYPE@ (0, 3), @BANDWIDTH_MHZ@ in both.

#include "network_description.h"
#include "si/dvb_time.h"

#include <string>
#include <string_view>
#include <vector>

namespace zeb::tsgen {

// Throws std::invalid_argument for an unknown placeholder or an unclosed block.
std::string expandStickTemplate(std::string_view templ, const NetworkSpec &net, const std::vector<const MuxSpec *> &muxes,
                                UtcSeconds start, int durationSeconds);

}  // namespace zeb::tsgen
