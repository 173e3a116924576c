// The pictures the frame's forms show, drawn rather than shipped: the product
// picture of the splash, the about box and the welcome page, the images of
// the group tabs, and the grey copy of a page icon for an unavailable tab.
#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QSize>

namespace Frame {

// The product picture at size: a blue band with the product name.
QPixmap ProductPicture(QSize size);

// The image of group tab number (1 Backup, 2 Restore, 4 Settings, 5 Logs,
// 6 Help; others a plain mark), 24 x 24, on the lime mask colour.
QImage GroupTabImage(int number);

// The separator shown on a spacer tab and a blank group tab: a thin upright
// line in the middle of a 24 x 24 image, transparent around it.
QPixmap SeparatorImage();

// The mask colour of tab images: pure green.
inline const QColor kMaskColour(0, 255, 0);

// A grey copy of image in 24 bits: each pure green pixel (the mask) stays,
// every other becomes grey with each channel (red + green + blue + 952) / 7.
QImage GreyCopy(const QImage& image);

// A form's fixed colour given as the colour table writes it, 0xBBGGRR.
inline QColor FromBgr(unsigned value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

}  // namespace Frame
