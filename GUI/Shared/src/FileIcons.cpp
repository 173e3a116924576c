#include "FileIcons.h"

#include <QImage>

QImage ImageOf(const Core::RgbaImage& picture) {
    if (!picture.IsComplete()) return QImage();
    // A copy, so that the image owns its pixels once picture is gone.
    return QImage(picture.pixels.data(), picture.width, picture.height, picture.width * 4, QImage::Format_RGBA8888)
        .copy();
}
