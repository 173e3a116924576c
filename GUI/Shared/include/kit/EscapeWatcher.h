// Notes an Escape key press made while this application is active, for a
// timer that polls whether the user wants a long operation stopped. A key
// pressed in another application is never seen.
#pragma once

#include <QObject>

#include <atomic>

namespace Kit {

class EscapeWatcher : public QObject {
public:
    // Watches the application's key presses while it lives (main thread).
    explicit EscapeWatcher(QObject* parent = nullptr);
    ~EscapeWatcher() override;

    // Whether Escape was pressed since the last call; clears the note.
    bool TakeEscape();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::atomic<bool> pressed_{false};
};

}  // namespace Kit
