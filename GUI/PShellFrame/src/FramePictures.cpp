/*
 * Supplies the frame's pictures, either painted here with QPainter or taken from Kit::Picture. The
 * functions keep no state and depend on one another in a single point, the mask colour: the
 * painted fallback of a group tab is filled with it and the grey copy leaves it untouched, so a
 * picture can be greyed and still be masked afterwards.
 */
#include "FramePictures.h"

#include "kit/Pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

namespace Frame {

QPixmap ProductPicture(QSize size) {
    QPixmap picture(size);
    QPainter painter(&picture);
    QLinearGradient band(0, 0, size.width(), size.height());
    band.setColorAt(0, QColor(0x1F, 0x4E, 0x79));
    band.setColorAt(1, QColor(0x6F, 0xA8, 0xDC));
    painter.fillRect(picture.rect(), band);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    // The text follows the tighter of the two dimensions and stays at 10 pixels or more: 400 x 180
    // gives min(30, 40) = 30, while 60 x 40 gives 6 and is raised to 10.
    font.setPixelSize(std::max(10, std::min(size.height() / 6, size.width() / 10)));
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect().adjusted(12, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter, "Cairnstow 2.0");
    return picture;
}

QImage GroupTabImage(int number) {
    // What each group holds: backups saved, files brought back, settings,
    // logs, help.
    static const char* const pictures[] = {nullptr, "document-save", "document-revert", nullptr,
                                           "preferences-system", "text-x-generic", "help-browser"};
    // Numbers outside the table, its null entries 0 and 3, and a picture that cannot be loaded end
    // at the painted mark below, so the caller gets a 24 x 24 image in those cases too.
    if (number >= 0 && number < 7 && pictures[number] != nullptr) {
        const QPixmap picture = Kit::Picture(pictures[number], 24);
        if (!picture.isNull()) return picture.toImage().convertToFormat(QImage::Format_ARGB32);
    }
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(kMaskColour);
    QPainter painter(&image);
    // Smoothed edges would mix grey with the mask green, and the mixed pixels would no longer
    // equal the mask colour.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(128, 128, 128));
    painter.drawRoundedRect(3, 3, 18, 18, 4, 4);
    return image;
}

QPixmap SeparatorImage() {
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // A grey column with a white one to its right makes the line look engraved.
    painter.fillRect(11, 2, 1, 20, QColor(0x96, 0x96, 0x96));
    painter.fillRect(12, 2, 1, 20, Qt::white);
    return QPixmap::fromImage(image);
}

QImage GreyCopy(const QImage& image) {
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB888;
    const QImage source = image.convertToFormat(format);
    QImage grey(source.size(), format);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QColor pixel = source.pixelColor(x, y);
            if (pixel.red() == 0 && pixel.green() == 255 && pixel.blue() == 0) {
                grey.setPixelColor(x, y, pixel);
                continue;
            }
            // The added 952 lifts the result into the pale range: black gives 952 / 7 = 136 and
            // white 1717 / 7 = 245, so even dark icons look faded.
            const int level = (pixel.red() + pixel.green() + pixel.blue() + 952) / 7;
            grey.setPixelColor(x, y, QColor(level, level, level, pixel.alpha()));
        }
    }
    return grey;
}

}  // namespace Frame
