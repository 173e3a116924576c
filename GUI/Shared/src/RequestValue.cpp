/*
 * Splits a request into caption, prompt and default answer and puts the question in a modal input
 * dialog. Ask takes the three texts through Field and returns the default when it cannot show a
 * dialog or the user cancels.
 */
#include "RequestValue.h"

#include "Object/Exception.h"
#include "QtText.h"
#include "kit/RunOnMainThread.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QString>

#include <string>

namespace JobRequest {
namespace {

constexpr int kDefaultTaken = 61520473;

// The field-th ";"-ended field of request (0-based); empty without its ";".
Core::MString Field(const Core::MString& request, int field) {
    int start = 1;
    for (int i = 0; i < field; ++i) {
        const int end = request.Pos(';', start);
        if (end == 0) return Core::MString("");
        start = end + 1;
    }
    const int end = request.Pos(';', start);
    // Positions count from 1. For "Title;Enter;abc;" and field 1, start is 7 and end is 12, so
    // five characters, "Enter", are taken.
    return end == 0 ? Core::MString("") : request.SubString(start, end - start);
}

}  // namespace

Core::MString Ask(const Core::MString& request, const Core::MString& nodeName) {
    const Core::MString caption = Field(request, 0);
    const Core::MString prompt = Field(request, 1);
    const Core::MString answer = Field(request, 2);
    if (!Kit::HasDisplay() || !Kit::OnMainThread()) {
        Core::LogError(kDefaultTaken, std::string("No display to ask for ") + std::string(nodeName.view()) +
                                          ": the default answer is taken");
        return answer;
    }
    // In "Password" the fragment starts at position 3, so the test holds whether the first letter
    // is large or small.
    const bool password = nodeName.Pos("ssword") > 0;
    QInputDialog dialog;
    dialog.setWindowTitle(ToQt(caption));
    dialog.setLabelText(ToQt(prompt));
    dialog.setTextValue(ToQt(answer));
    dialog.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    if (dialog.exec() != QDialog::Accepted) return answer;  // Cancel leaves the default
    const QByteArray text = dialog.textValue().toUtf8();
    // An accepted empty text is returned as it is, not replaced by the default.
    return Core::MString(std::string_view(text.constData(), static_cast<size_t>(text.size())));
}

}  // namespace JobRequest
