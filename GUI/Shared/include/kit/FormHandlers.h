// What every page form does the same way: runs its handlers for the
// toolkit, makes its named repeating timers and the glyphs of its commands.
#pragma once

#include "Object/Exception.h"
#include "kit/ObjectNames.h"
#include "kit/Pictures.h"

#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include <utility>

namespace Kit {

// Runs a handler of a form: a failure is logged with the handler's function
// code and goes no further, as it must never unwind through Qt's event loop.
template <class Body>
void RunHandler(int functionCode, Body&& body) {
    try {
        Core::Guarded(functionCode, std::forward<Body>(body));
    } catch (...) {
    }
}

// A started timer of owner, named name, that calls tick every intervalMs.
template <class Tick>
QTimer* StartTimer(QObject* owner, const char* name, int intervalMs, Tick&& tick) {
    auto* timer = MakeNamed<QTimer>(name, owner);
    timer->setInterval(intervalMs);
    QObject::connect(timer, &QTimer::timeout, owner, std::forward<Tick>(tick));
    timer->start();
    return timer;
}

// The glyph of a page command, which the side bar shows beside the command's
// caption: a hidden 16x16 copy of the picture named picture (Kit::Picture),
// named name, on parent.
inline QLabel* CommandGlyph(const char* name, const char* picture, QWidget* parent) {
    auto* label = MakeNamed<QLabel>(name, parent);
    label->setPixmap(Picture(picture, 16));
    label->hide();
    return label;
}

}  // namespace Kit
