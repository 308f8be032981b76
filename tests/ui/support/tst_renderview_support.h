#pragma once
// What the video view's tests share: the lit rectangle of a grab, and a main that asks for the
// OpenGL format the program's main asks for.

#include <QApplication>
#include <QImage>
#include <QRect>
#include <QSurfaceFormat>

#include <algorithm>

#include "zeb_uitest.h"

namespace zeb::uitest {

// The rectangle of pixels brighter than near-black in an RGB888 picture; null when there is none.
inline QRect litRect(const QImage &image) {
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const uchar *px = row + 3 * x;
            if (px[0] > 16 || px[1] > 16 || px[2] > 16) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The shaders need OpenGL 4.1 core; set before any widget exists.
inline void setProgramSurfaceFormat() {
    QSurfaceFormat format;
    format.setVersion(4, 1);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    QSurfaceFormat::setDefaultFormat(format);
}

}  // namespace zeb::uitest
