#pragma once
// The size the full-window pages are designed for, and their type scale in pixels at that size.
// A window of another size scales every font by ScaleFor.

#include <algorithm>

namespace design {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The type scale: page titles, headlines, subtitles, body text, help rows, notes.
constexpr int kTitlePx = 60;
constexpr int kHeadlinePx = 50;
constexpr int kSubtitlePx = 34;
constexpr int kBodyPx = 24;
constexpr int kHelpPx = 20;
constexpr int kNotePx = 18;

// The smaller of the two quotients, so that a page fits both ways.
inline double ScaleFor(int width, int height) {
    return std::min(width / static_cast<double>(kWidth), height / static_cast<double>(kHeight));
}

}  // namespace design
