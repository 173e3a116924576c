// Making a Qt application when the display that DISPLAY or WAYLAND_DISPLAY
// names may not be there (a terminal in tmux, over ssh or under sudo keeps a
// display of another session). Qt aborts the process when its platform
// cannot connect; here it is told to fall back to its offscreen platform
// instead, and the program then knows what it got:
//
//     Kit::DisplayPlatform platform;          // before the application
//     QApplication application(argc, argv);
//     if (!platform.Reached()) {              // a display was named, none opened
//         Core::Platform::WriteAll(STDERR_FILENO, Kit::DisplayPlatform::NoDisplayLine("cwtray"));
//         return 1;
//     }
//
// A program that never needs a display (the job runner) simply goes on
// offscreen. Qt's own notices of the platforms it tried are dropped, and what
// else it says while the application is made is shown only when the program
// goes on.
#pragma once

#include <QtGlobal>

#include <optional>
#include <string>

namespace Kit {

class DisplayPlatform {
public:
    // Names the platforms Qt tries (QT_QPA_PLATFORM) for the application made
    // next: those of Platforms, in order. One at a time, on the main thread.
    DisplayPlatform();
    // Puts QT_QPA_PLATFORM back as it was (so that the programs this one
    // starts choose for themselves) and Qt's message handling, unless
    // Reached did.
    ~DisplayPlatform();
    DisplayPlatform(const DisplayPlatform&) = delete;
    DisplayPlatform& operator=(const DisplayPlatform&) = delete;

    // After the application is made: false when it fell back to the
    // offscreen platform though a display was named and offscreen was not
    // asked for. Puts QT_QPA_PLATFORM and Qt's message handling back, and
    // shows what Qt said meanwhile only when the answer is true.
    bool Reached();

    // The platforms to try, ";" between them: the one chosen by
    // QT_QPA_PLATFORM (chosen), else the display platforms whose variable is
    // set (Wayland first in a Wayland session, else X), and then "offscreen"
    // unless it is named already; "offscreen" alone when nothing is named.
    static std::string Platforms(const char* chosen, const char* display, const char* waylandDisplay,
                                 const char* sessionType);
    // "<program>: no display can be opened (DISPLAY=..., WAYLAND_DISPLAY=...)"
    // and a line end, naming the variables that are set.
    static std::string NoDisplayLine(const char* program);

private:
    void Restore(bool showHeld);

    std::optional<std::string> chosen_;  // QT_QPA_PLATFORM as it was
    bool offscreenAsked_ = false;
    bool displayNamed_ = false;
    bool restored_ = false;
};

}  // namespace Kit
