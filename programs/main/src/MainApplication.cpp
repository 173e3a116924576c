/*
 * Installs the message filter that job mode uses and wraps Qt's event delivery, so that an
 * exception stops at the event that raised it.
 */
#include "MainApplication.h"

#include "ErrorDialog.h"

#include "Platform/FileIO.h"

#include <unistd.h>


namespace MainProgram {

void KeepQtNoticesOffTheTerminal() {
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtCriticalMsg && type != QtFatalMsg) return;
        const QByteArray line = message.toLocal8Bit() + '\n';
        Core::Platform::WriteAll(STDERR_FILENO, std::string_view(line.constData(), static_cast<size_t>(line.size())));
    });
}

MainApplication::MainApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool MainApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCaughtFailure();
        // The sender sees false, the same answer as for an event that nobody handled.
        return false;
    }
}

}  // namespace MainProgram
