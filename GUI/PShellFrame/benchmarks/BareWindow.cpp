// The everyday alternative the editor's start and idle time are measured
// beside: a bare Qt program that shows one window and runs its event loop.
// It makes the file named by its argument when the window first shows, as
// the test jobs page does in the editor, and ends on SIGTERM.
#include <QApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QWidget>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

int wake[2] = {-1, -1};

void OnTerm(int) {
    const char byte = 1;
    if (::write(wake[1], &byte, 1) < 0) {
        // a wake-up is already pending
    }
}

class Window : public QWidget {
public:
    explicit Window(QString marker) : marker_(std::move(marker)) { resize(800, 600); }

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        QFile file(marker_);
        if (!marker_.isEmpty() && file.open(QIODevice::WriteOnly)) file.write("shown\n");
    }

private:
    QString marker_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
    QSocketNotifier notifier(wake[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &application, &QApplication::quit);
    ::signal(SIGTERM, OnTerm);
    Window window(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    window.show();
    return application.exec();
}
