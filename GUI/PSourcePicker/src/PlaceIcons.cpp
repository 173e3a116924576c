/*
 * Builds the stock pictures of the icon list from two sources: icons asked of the application's
 * style at 16 by 16, and small images painted here for what the style is not asked for.
 * AddPlaceIcons runs through the numbers in rising order and appends one picture for each, so a
 * picture's number is simply its position. The style is reached through QApplication, which must
 * therefore exist before the call.
 */
#include "PlaceIcons.h"

#include "kit/ImageList.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QStyle>

namespace SourcePicker {

namespace {

constexpr int kSize = 16;

QImage Standard(QStyle::StandardPixmap which) {
    return QApplication::style()->standardIcon(which).pixmap(kSize, kSize).toImage();
}

// A hidden folder: the folder, faded.
QImage Faded(QStyle::StandardPixmap which) {
    QImage faded(kSize, kSize, QImage::Format_ARGB32);
    // A new QImage starts with undefined pixels, so it is cleared before anything is painted on
    // it.
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    // The opacity acts only on drawing that follows it: a solid pixel's alpha of 255 ends up near
    // 115.
    painter.setOpacity(0.45);
    painter.drawImage(0, 0, Standard(which));
    return faded;
}

// A letter: a white sheet with its flap, the flagged one with a red mark.
QImage Letter(bool flagged) {
    QImage letter(kSize, kSize, QImage::Format_ARGB32);
    letter.fill(Qt::transparent);
    QPainter painter(&letter);
    painter.setPen(QColor(90, 90, 120));
    painter.setBrush(QColor(250, 250, 240));
    // The outline adds one pixel to the width and height, so the sheet spans x 1 to 14 and y 3 to
    // 12. Both flap lines start at its top corners and meet at (8, 8).
    painter.drawRect(1, 3, 13, 9);
    painter.drawLine(1, 3, 8, 8);
    painter.drawLine(14, 3, 8, 8);
    if (flagged) painter.fillRect(11, 10, 4, 4, QColor(200, 40, 40));
    return letter;
}

// A magnifying glass, over a sheet for a search's results.
QImage Glass(bool overSheet) {
    QImage glass(kSize, kSize, QImage::Format_ARGB32);
    glass.fill(Qt::transparent);
    QPainter painter(&glass);
    painter.setRenderHint(QPainter::Antialiasing);
    // The sheet is painted first so that the lens and its handle lie on top of it.
    if (overSheet) {
        painter.setPen(QColor(110, 110, 110));
        painter.setBrush(Qt::white);
        painter.drawRect(1, 1, 10, 13);
    }
    painter.setPen(QPen(QColor(40, 80, 150), 2));
    painter.setBrush(QColor(200, 225, 250));
    painter.drawEllipse(QRectF(5, 3, 7, 7));
    painter.drawLine(QPointF(11, 10), QPointF(14.5, 14.5));
    return glass;
}

}  // namespace

void AddPlaceIcons(Kit::ImageList& list) {
    const QImage file = Standard(QStyle::SP_FileIcon);
    const QImage folder = Standard(QStyle::SP_DirIcon);
    const QImage drive = Standard(QStyle::SP_DriveHDIcon);
    for (int number = 0; number < kPlaceIconCount; ++number) {
        // Numbers without a case (0, 4, 10 to 20 and 23) keep the file picture. They must still be
        // added, or the pictures after them would move to lower numbers.
        QImage image = file;
        switch (number) {
        case 1: image = folder; break;
        case 2: image = Standard(QStyle::SP_DirOpenIcon); break;
        case 3: image = Faded(QStyle::SP_DirIcon); break;
        case 5: image = Standard(QStyle::SP_ComputerIcon); break;
        case 6: image = drive; break;
        case 7: image = Standard(QStyle::SP_DriveCDIcon); break;
        case 8: image = Standard(QStyle::SP_DriveFDIcon); break;
        case 9: image = Standard(QStyle::SP_DriveNetIcon); break;
        case 21: image = drive; break;                            // a removable disk
        case 22: image = Standard(QStyle::SP_DirHomeIcon); break;  // "Backup Source"
        case 24: image = Letter(true); break;
        case 25: image = Letter(false); break;
        case 26: image = Glass(true); break;                       // "Search Results"
        case 27: image = Glass(false); break;                      // one search
        case 28: image = Standard(QStyle::SP_DesktopIcon); break;  // "Agents"
        case 29: image = Standard(QStyle::SP_DialogSaveButton); break;  // the target and restore roots
        default: break;
        }
        list.Add(image);
    }
}

}  // namespace SourcePicker
