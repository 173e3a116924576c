/*
 * Puts a mark on the run days of a month calendar. The base class draws each cell first and
 * paintCell then asks the stored test about the date; a run day gets the pixmap at the place
 * MarkPlace works out.
 */
#include "PreviewCalendar.h"

#include <QPainter>
#include <QTextCharFormat>

namespace Timetable {

PreviewCalendar::PreviewCalendar(QWidget* parent) : QCalendarWidget(parent) {
    setObjectName("pc");
    setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    setFirstDayOfWeek(Qt::Monday);
    setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setSelectionMode(QCalendarWidget::NoSelection);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    setHeaderTextFormat(bold);
}

QRect PreviewCalendar::MarkPlace(const QRect& cell, const QSize& mark) {
    const QPoint centre = cell.center() + QPoint(15, -5);
    // In a cell 40 by 30 at 0,0 a 16 by 16 mark starts at x 26, ends at 41 and is moved back to
    // end at 39.
    QRect place(centre - QPoint(mark.width() / 2, mark.height() / 2), mark);
    // Kept whole within a small cell.
    if (place.right() > cell.right()) place.moveRight(cell.right());
    if (place.bottom() > cell.bottom()) place.moveBottom(cell.bottom());
    if (place.left() < cell.left()) place.moveLeft(cell.left());
    if (place.top() < cell.top()) place.moveTop(cell.top());
    return place;
}

void PreviewCalendar::paintCell(QPainter* painter, const QRect& rect, QDate date) const {
    QCalendarWidget::paintCell(painter, rect, date);
    // An empty std::function throws when called, so it is tested first.
    if (!runDay_ || mark_.isNull() || !runDay_(date)) return;
    painter->save();
    painter->setClipRect(rect);
    painter->drawPixmap(MarkPlace(rect, mark_.size()), mark_);
    painter->restore();
}

}  // namespace Timetable
