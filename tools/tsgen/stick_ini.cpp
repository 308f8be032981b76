/*
 * Expands a text template in one pass from front to back. Each round takes the nearest repeat
 * block, writes the text before it with the global values, then writes the block once per
 * multiplex or once per frequency with extra values on top. What follows the last block gets the
 * global values alone. A placeholder that the current value map lacks throws, so a mux placeholder
 * outside its block is an error.
 */
#include "stick_ini.h"

#include <map>
#include <stdexcept>

namespace zeb::tsgen {

namespace {

using Values = std::map<std::string, std::string>;

// Inserted values are not scanned again, so an '@' inside a network name or file name is copied as
// it is. In the template itself a lone '@' throws, and so does "@@", whose empty name is in no
// map.
std::string substitute(std::string_view text, const Values &values) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t at = text.find('@', pos);
        if (at == std::string_view::npos) {
            out += text.substr(pos);
            break;
        }
        const size_t end = text.find('@', at + 1);
        if (end == std::string_view::npos) throw std::invalid_argument("stick template: unclosed placeholder");
        const std::string name(text.substr(at + 1, end - at - 1));
        auto found = values.find(name);
        if (found == values.end()) throw std::invalid_argument("stick template: @" + name + "@ is not known here");
        out += text.substr(pos, at - pos);
        out += found->second;
        pos = end + 1;
    }
    return out;
}

Values tuningValues(const MuxSpec &m) {
    const bool t2 = m.system == DeliverySystem::DvbT2;
    return {{"FREQUENCY_KHZ", std::to_string(m.frequencyKhz)},
            {"SYSTEM", t2 ? "dvb-t2" : "dvb-t"},
            {"TUNER_TYPE", t2 ? "3" : "0"},
            {"BANDWIDTH_MHZ", std::to_string(m.bandwidthMhz)}};
}

// The block between begin and end markers, which must each stand on a line of their own.
bool cutBlock(std::string_view &text, const std::string &begin, const std::string &end, std::string &before, std::string &block) {
    const size_t b = text.find(begin + "\n");
    if (b == std::string_view::npos) return false;
    // The search starts at the begin marker, so a stray end marker before it stays in the leading
    // text, where substitute() rejects it as unknown.
    const size_t e = text.find(end + "\n", b);
    if (e == std::string_view::npos) throw std::invalid_argument("stick template: " + begin + " without " + end);
    before = std::string(text.substr(0, b));
    // With an 11-character marker at 0 and the end marker at 20, the block starts at 12 and is 20
    // - 0 - 11 - 1 = 8 characters long.
    block = std::string(text.substr(b + begin.size() + 1, e - b - begin.size() - 1));
    text = text.substr(e + end.size() + 1);
    return true;
}

}  // namespace

std::string expandStickTemplate(std::string_view templ, const NetworkSpec &net, const std::vector<const MuxSpec *> &muxes,
                                UtcSeconds start, int durationSeconds) {
    const Values global{{"NETWORK_NAME", net.name}, {"START", formatUtcTime(start)}, {"DURATION", std::to_string(durationSeconds)}};
    std::string out;
    std::string_view rest = templ;
    while (!rest.empty()) {
        std::string before, block;
        std::string_view probe = rest;
        const size_t muxAt = rest.find("@BEGIN_MUX@\n");
        const size_t freqAt = rest.find("@BEGIN_FREQUENCY@\n");
        // The earlier block must be cut first; otherwise its markers would land in the text before
        // the other block and fail as placeholders.
        const bool muxFirst = muxAt != std::string_view::npos && (freqAt == std::string_view::npos || muxAt < freqAt);
        if (muxFirst && cutBlock(probe, "@BEGIN_MUX@", "@END_MUX@", before, block)) {
            out += substitute(before, global);
            for (const MuxSpec *m : muxes) {
                Values v = global;
                for (auto &[k, val] : tuningValues(*m)) v[k] = val;
                v["FILE"] = m->file;
                v["TRANSPORT_STREAM_ID"] = std::to_string(m->transportStreamId);
                // The key must exist for DVB-T too, as a missing one would throw.
                v["PLP_ID"] = m->system == DeliverySystem::DvbT2 ? std::to_string(m->plpId) : "";
                out += substitute(block, v);
            }
        } else if (!muxFirst && cutBlock(probe, "@BEGIN_FREQUENCY@", "@END_FREQUENCY@", before, block)) {
            out += substitute(before, global);
            // The map puts the blocks in ascending frequency, while multiplexes within a group
            // keep their order from the input.
            std::map<uint32_t, std::vector<const MuxSpec *>> byFrequency;
            for (const MuxSpec *m : muxes) byFrequency[m->frequencyKhz].push_back(m);
            for (const auto &[khz, group] : byFrequency) {
                Values v = global;
                // Only the first multiplex supplies system and bandwidth, so a group must agree on
                // them.
                for (auto &[k, val] : tuningValues(*group.front())) v[k] = val;
                std::string files, plps;
                for (const MuxSpec *m : group) {
                    files += (files.empty() ? "" : ",") + m->file;
                    if (m->system == DeliverySystem::DvbT2) plps += (plps.empty() ? "" : ",") + std::to_string(m->plpId);
                }
                v["FILES"] = files;
                v["PLP_IDS"] = plps;
                out += substitute(block, v);
            }
        } else {
            out += substitute(rest, global);
            break;
        }
        rest = probe;
    }
    return out;
}

}  // namespace zeb::tsgen
