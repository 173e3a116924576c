// The pictures the frame's forms show: the product picture of the splash, the
// about box and the welcome page (drawn), the images of the group tabs (the
// shipped pictures of Kit::Picture), and the grey copy of a page icon for an
// unavailable tab.
#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QSize>

namespace Frame {

// The product picture at size: a blue band with the product name.
QPixmap ProductPicture(QSize size);

// The image of group tab number (1 Backup, 2 Restore, 4 Settings, 5 Logs,
// 6 Help; others a plain grey mark on the lime mask colour), 24 x 24.
QImage GroupTabImage(int number);

// The separator shown on a spacer tab and a blank group tab: a thin upright
// line in the middle of a 24 x 24 image, transparent around it.
QPixmap SeparatorImage();

// The mask colour of tab images: pure green.
inline const QColor kMaskColour(0, 255, 0);

// A grey copy of image: each pure green pixel (the mask) stays, every other
// becomes grey with each channel (red + green + blue + 952) / 7. An image
// without alpha gives 24 bits; one with alpha keeps it.
QImage GreyCopy(const QImage& image);

// A form's fixed colour given as the colour table writes it, 0xBBGGRR.
inline QColor FromBgr(unsigned value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

}  // namespace Frame
