// The "Job View" window, a developer's aid that the jobs page opens when the
// setting "config/gui/debug" is "1": every node of the job current in the
// list, with its value, one line each, kept up to date by the page.
#pragma once

#include "IDomainObject.h"

#include <QPlainTextEdit>
#include <QWidget>

#include <string>
#include <vector>

namespace JobList {

// The lines of job's tree: four blanks per level of depth, the node's name,
// "=", and its value in double quotes. None for an empty handle.
std::vector<std::string> JobViewLines(const NodeRef& job);

class TJobView : public QWidget {
public:
    // A window of its own, 800 pixels high; it goes with parent.
    explicit TJobView(QWidget* parent);

    // Shows lines: a line that differs is replaced, every line after them is
    // blanked; the window never loses lines.
    void Show(const std::vector<std::string>& lines);

    QPlainTextEdit* memo;

private:
    std::vector<std::string> shown_;
};

}  // namespace JobList
