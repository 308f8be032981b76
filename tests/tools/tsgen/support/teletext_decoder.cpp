/*
 * Runs PES packets through libzvbi and offers the resulting pages as text and cells. feedPes()
 * drives everything: the demultiplexer passes teletext lines to onLines, which hands them to the
 * page decoder, which in turn reports finished pages to onEvent. page() reads from the decoder's
 * page cache, while receptions keeps the text of every arrival.
 */
#include "teletext_decoder.h"

namespace zeb::test {

struct TeletextDecoder::State {
    TeletextDecoder *owner = nullptr;
    vbi_decoder *decoder = nullptr;
    vbi_dvb_demux *demux = nullptr;
    double seconds = 0;

    static vbi_bool onLines(vbi_dvb_demux *, void *user, const vbi_sliced *sliced, unsigned int lines, int64_t pts) {
        auto *self = static_cast<State *>(user);
        // Stored before decoding, because vbi_decode calls onEvent, which reads it. The PTS counts
        // at 90 kHz, so 3600 becomes 0.04 s.
        self->seconds = static_cast<double>(pts) / 90000.0;
        vbi_decode(self->decoder, const_cast<vbi_sliced *>(sliced), static_cast<int>(lines), self->seconds);
        return TRUE;
    }
    static void onEvent(vbi_event *event, void *user) {
        auto *self = static_cast<State *>(user);
        if (event->type != VBI_EVENT_TTX_PAGE) return;
        const int pgno = event->ev.ttx_page.pgno;
        // The text is taken now, since a later reception of the same page replaces it in the
        // cache.
        if (auto page = self->owner->page(pgno)) self->owner->receptions.push_back({pgno, self->seconds, page->text});
    }
};

std::string TeletextPage::row(int r) const {
    std::string out;
    for (int c = 0; c < columns; ++c) {
        unsigned u = at(r, c).unicode;
        if (u < 0x80) out += static_cast<char>(u);
        else if (u < 0x800) {
            // Two-byte UTF-8: ü, U+00FC, becomes 0xC3 0xBC.
            out += static_cast<char>(0xC0 | u >> 6);
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | u >> 12);
            out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    // In a blank row nothing is found, and npos + 1 wraps to 0, so the whole row is erased.
    return out.erase(out.find_last_not_of(' ') + 1);
}

TeletextDecoder::TeletextDecoder() : state_(std::make_unique<State>()) {
    state_->owner = this;
    state_->decoder = vbi_decoder_new();
    vbi_event_handler_register(state_->decoder, VBI_EVENT_TTX_PAGE, &State::onEvent, state_.get());
    state_->demux = vbi_dvb_pes_demux_new(&State::onLines, state_.get());
}

TeletextDecoder::~TeletextDecoder() {
    vbi_dvb_demux_delete(state_->demux);
    vbi_decoder_delete(state_->decoder);
}

void TeletextDecoder::feedPes(const std::vector<uint8_t> &pes) {
    vbi_dvb_demux_feed(state_->demux, pes.data(), static_cast<unsigned int>(pes.size()));
}

std::optional<TeletextPage> TeletextDecoder::page(int pgno) {
    vbi_page pg;
    if (!vbi_fetch_vt_page(state_->decoder, &pg, pgno, VBI_ANY_SUBNO, VBI_WST_LEVEL_2p5, 25, TRUE)) return std::nullopt;
    TeletextPage out;
    out.pgno = pg.pgno;
    out.rows = pg.rows;
    out.columns = pg.columns;
    // Copied because the fetched page is released below.
    out.cells.assign(pg.text, pg.text + pg.rows * pg.columns);
    for (int i = 0; i < 6; ++i) out.links[i] = pg.nav_link[i].pgno;
    vbi_unref_page(&pg);
    for (int r = 0; r < out.rows; ++r) {
        const std::string line = out.row(r);
        out.text += line + (r + 1 < out.rows ? "\n" : "");
    }
    return out;
}

}  // namespace zeb::test
