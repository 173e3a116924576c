#include "RequestValue.h"

#include "Object/Exception.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QString>
#include <QThread>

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
    return end == 0 ? Core::MString("") : request.SubString(start, end - start);
}

QString ToQt(const Core::MString& text) { return QString::fromUtf8(text.view().data(), text.Length()); }

// A dialog can be shown: a widget application that draws on a real display,
// asked on its own thread.
bool CanAsk() {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (application == nullptr || QThread::currentThread() != application->thread()) return false;
    const QString platform = QGuiApplication::platformName();
    return platform != "offscreen" && platform != "minimal";
}

}  // namespace

Core::MString Ask(const Core::MString& request, const Core::MString& nodeName) {
    const Core::MString caption = Field(request, 0);
    const Core::MString prompt = Field(request, 1);
    const Core::MString answer = Field(request, 2);
    if (!CanAsk()) {
        Core::LogError(kDefaultTaken, std::string("No display to ask for ") + std::string(nodeName.view()) +
                                          ": the default answer is taken");
        return answer;
    }
    const bool password = nodeName.Pos("ssword") > 0;
    QInputDialog dialog;
    dialog.setWindowTitle(ToQt(caption));
    dialog.setLabelText(ToQt(prompt));
    dialog.setTextValue(ToQt(answer));
    dialog.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    if (dialog.exec() != QDialog::Accepted) return answer;  // Cancel leaves the default
    const QByteArray text = dialog.textValue().toUtf8();
    return Core::MString(std::string_view(text.constData(), static_cast<size_t>(text.size())));
}

}  // namespace JobRequest
