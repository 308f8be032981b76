#pragma once
// DVB subtitle segments (EN 300 743) of text bitmaps, through libavcodec's dvbsub encoder, which
// takes bitmaps only: the text is drawn by ffmpeg into 8-bit grey pictures first (encodes.h).

#include "si/bytes.h"

#include <memory>
#include <vector>

namespace zeb::tsgen {

// An 8-bit grey picture: 0 background, 255 full ink.
struct GreyBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

class DvbSubtitleEncoder {
public:
    // Display size of the video the subtitles go with.
    DvbSubtitleEncoder(int displayWidth, int displayHeight);
    ~DvbSubtitleEncoder();
    DvbSubtitleEncoder(const DvbSubtitleEncoder &) = delete;
    DvbSubtitleEncoder &operator=(const DvbSubtitleEncoder &) = delete;

    // The segments of a display set that shows the bitmap at (x, y) in four colours: transparent,
    // black, grey and white; `timeoutSeconds` becomes the page time-out.
    Bytes show(const GreyBitmap &bitmap, int x, int y, int timeoutSeconds);
    // The segments of an empty display set, which clears the screen.
    Bytes clear();

private:
    struct Codec;
    std::unique_ptr<Codec> codec_;
};

}  // namespace zeb::tsgen
