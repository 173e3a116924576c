/*
 * Fills a widget with one colour and frames it if the pen colour is valid.
 */
#include "kit/Shape.h"

#include <QPainter>

namespace Kit {

Shape::Shape(QColor brush, QColor pen, QWidget* parent) : QWidget(parent), brush_(brush), pen_(pen) {}

void Shape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), brush_);
    if (!pen_.isValid()) return;
    painter.setPen(pen_);
    // A one-pixel pen reaches one pixel past the rectangle's size, so 10 by 10 is drawn as 9 by 9
    // to keep the right and bottom edges visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace Kit
