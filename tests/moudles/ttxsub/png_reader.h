#pragma once
// Decodes a PNG in memory with libpng, independently of the component's writer.

#include <png.h>

#include <cstring>
#include <vector>

#include "ks_types.h"

namespace zeb::test {

struct RgbaPicture {
    u32 width = 0;
    u32 height = 0;
    std::vector<u8> rgba;  // 4 bytes per pixel
    bool ok = false;
};

inline RgbaPicture decodePng(const u8 *data, size_t size) {
    RgbaPicture picture;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return picture;
    image.format = PNG_FORMAT_RGBA;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    picture.ok = png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return picture;
}

}  // namespace zeb::test
