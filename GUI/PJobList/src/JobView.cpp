/*
 * Turns a job tree into indented text lines and shows them in a read-only window, which keeps the
 * lines last shown to compare with the next ones.
 */
#include "JobView.h"

#include "JobTreeWalk.h"
#include "kit/ObjectNames.h"

#include <QVBoxLayout>

namespace JobList {

std::vector<std::string> JobViewLines(const NodeRef& job) {
    std::vector<std::string> lines;
    WalkJobTree(job, [&](const NodeRef& node, int depth) {
        // A node "Size" at depth 2 with value "1 MB" gives eight blanks, then Size="1 MB".
        lines.push_back(std::string(4 * static_cast<size_t>(depth), ' ') + std::string(node->GetName().view()) + "=\"" +
                        std::string(node->GetValue().view()) + "\"");
    });
    return lines;
}

TJobView::TJobView(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("jobViewForm");
    setWindowTitle("Job View");
    resize(480, 800);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    memo = Kit::MakeNamed<QPlainTextEdit>("memo", this);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setReadOnly(true);
    layout->addWidget(memo);
}

void TJobView::Show(const std::vector<std::string>& lines) {
    std::vector<std::string> next = lines;
    // Padding must precede the comparison: after five lines, a job of three becomes three plus two
    // empty ones, and the same three next time compare equal instead of forcing a redraw.
    if (next.size() < shown_.size()) next.resize(shown_.size());
    if (next == shown_) return;
    shown_ = std::move(next);
    QStringList text;
    for (const std::string& line : shown_) text << QString::fromStdString(line);
    // Redrawn only on a change, so the window does not flicker at each look.
    memo->setPlainText(text.join('\n'));
}

}  // namespace JobList
