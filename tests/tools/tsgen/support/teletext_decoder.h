#pragma once
// Teletext as libzvbi decodes it from PES packets (EN 300 472 demultiplexing, EN 300 706 pages).

#include <libzvbi.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zeb::test {

struct TeletextPage {
    int pgno = 0;  // hex digits, 0x100
    int rows = 0;
    int columns = 0;
    std::vector<vbi_char> cells;
    int links[6] = {};  // FLOF links (pgno), 0 for none
    std::string text;   // UTF-8, rows separated by '\n', trailing spaces cut

    const vbi_char &at(int row, int column) const { return cells[static_cast<size_t>(row * columns + column)]; }
    // Row text as UTF-8 without trailing spaces.
    std::string row(int r) const;
};

class TeletextDecoder {
public:
    TeletextDecoder();
    ~TeletextDecoder();
    TeletextDecoder(const TeletextDecoder &) = delete;
    TeletextDecoder &operator=(const TeletextDecoder &) = delete;

    void feedPes(const std::vector<uint8_t> &pes);

    // The last version of a page, if it came.
    std::optional<TeletextPage> page(int pgno);
    // Every page reception in order, with the text at that moment.
    struct Reception {
        int pgno;
        double seconds;  // PTS of the PES that completed it
        std::string text;
    };
    std::vector<Reception> receptions;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace zeb::test
