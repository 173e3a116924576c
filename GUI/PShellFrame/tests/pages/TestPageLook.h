// What every test page of the editor shows: its caption ("tab,title"), a
// line of text and the "Icons"/"PageIcon" pair that gives its tab an image,
// so that the main window docks it as it docks a real page.
#pragma once

#include "Form.h"

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace TestPages {

// A 24 x 24 page icon: a disc in colour on the lime mask.
inline QImage PageIconImage(QColor colour) {
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(QColor(0, 255, 0));
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(2, 2, 20, 20);
    return image;
}

// Gives form its caption, a text and the page icon.
inline void DressPage(Forms::TForm* form, const QString& caption, const QString& text, QColor iconColour) {
    form->setWindowTitle(caption);
    auto* column = new QVBoxLayout(form);
    auto* label = new QLabel(text, form);
    label->setObjectName("Text");
    column->addWidget(label);
    column->addStretch(1);
    auto* icons = new QWidget(form);
    icons->setObjectName("Icons");
    icons->hide();
    auto* pageIcon = new QLabel(icons);
    pageIcon->setObjectName("PageIcon");
    pageIcon->setPixmap(QPixmap::fromImage(PageIconImage(iconColour)));
}

}  // namespace TestPages
