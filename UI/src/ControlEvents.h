// The link between a view and the Qt control it drives: the context of the
// view's signal connections and the filter of the control's viewport events.
// Destroying it (with the view) cuts both, so the control never calls into a
// view that is gone.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QTreeWidget>

#include <functional>

class ControlEvents : public QObject {
public:
    // onEvent sees every event of watched before the control does and never
    // consumes it.
    ControlEvents(QObject* watched, std::function<void(QEvent*)> onEvent) : onEvent_(std::move(onEvent)) {
        watched->installEventFilter(this);
    }

    // Runs a view's event handler for the toolkit: the handler has logged its
    // failure already, and a failure must not unwind through Qt's event loop.
    template <class Handler>
    static void Quietly(Handler&& handler) {
        try {
            handler();
        } catch (...) {
        }
    }

    // Calls draw for every row of control that the paint event reaches: the
    // rows being drawn.
    template <class Draw>
    static void ForEachPaintedRow(QTreeWidget* control, const QPaintEvent* paint, Draw&& draw) {
        const QRect area = paint->rect();
        for (QTreeWidgetItem* row = control->itemAt(area.topLeft()); row != nullptr; row = control->itemBelow(row)) {
            if (control->visualItemRect(row).top() > area.bottom()) break;
            draw(row);
        }
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        Quietly([&] { onEvent_(event); });
        return false;
    }

private:
    std::function<void(QEvent*)> onEvent_;
};
