// The month calendar of the schedule preview: six weeks from Monday to
// Sunday, full English month names, no selection, and a mark on every day
// the run-day test allows, centred 15 pixels right of and 5 above the cell's
// centre, moved as little as needed to lie whole within the cell.
#pragma once

#include <QCalendarWidget>
#include <QPixmap>

#include <functional>

namespace Timetable {

class PreviewCalendar : public QCalendarWidget {
public:
    using RunDayTest = std::function<bool(QDate)>;

    explicit PreviewCalendar(QWidget* parent);

    void SetRunDayTest(RunDayTest test) { runDay_ = std::move(test); }
    void SetMark(const QPixmap& mark) { mark_ = mark; }

    // Paints every day cell again: the run days asked anew. (An update of the
    // calendar itself leaves its cells as they were painted.)
    void Redraw() { updateCells(); }

    // Where the mark of a run day goes in the cell cell.
    static QRect MarkPlace(const QRect& cell, const QSize& mark);

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;

private:
    RunDayTest runDay_;
    QPixmap mark_;
};

}  // namespace Timetable
