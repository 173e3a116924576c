#include "kit/EscapeWatcher.h"

#include <QApplication>
#include <QKeyEvent>

namespace Kit {

EscapeWatcher::EscapeWatcher(QObject* parent) : QObject(parent) {
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

EscapeWatcher::~EscapeWatcher() {
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

bool EscapeWatcher::TakeEscape() { return pressed_.exchange(false); }

bool EscapeWatcher::eventFilter(QObject* watched, QEvent* event) {
    // The filter may see one press several times on its way up the widgets;
    // noting it again changes nothing.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        QGuiApplication::applicationState() == Qt::ApplicationActive)
        pressed_ = true;
    return QObject::eventFilter(watched, event);
}

}  // namespace Kit
