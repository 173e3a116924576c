// What the engine's form would show of a job run, shown where a person
// watches it from a terminal (in job mode the form itself is never shown):
// - the live progress line (the task, the files done of the total, the bytes,
//   the current file), redrawn in place on standard error while that is a
//   terminal, at most four times a second and cut to the terminal's width;
//   nothing of it when standard error is no terminal;
// - every ERROR line of the run as "cwjob: <what failed>: <reason>" on
//   standard error, and every WARNING line (a file not backed up or not
//   restored, a verify difference) so too, the first kWarningLines of them,
//   with the count of the others before the last line;
// - the run's last line ("Backup Completed [...]", "Backup Failed") on
//   standard output;
// - a note for the person, such as where a verify run that goes on after the
//   job reports, on standard error.
// The logs keep their own lines. A line written to standard error clears the
// progress line first; the next update draws it again. Once the last line is
// out, no progress line is drawn any more. Used on the job's thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The progress of a run as the terminal line shows it. A total of 0 is not
// known (the job holds no size estimate).
struct RunProgress {
    std::string_view task;  // "Copying Files", "Verifying Files"
    int64_t filesDone = 0;
    int64_t totalFiles = 0;
    int64_t bytesDone = 0;
    int64_t totalBytes = 0;
    std::string_view currentFile;
};

class RunTerminal {
public:
    using TickSource = uint32_t (*)();

    // The shortest time between two drawings of the progress line.
    static constexpr uint32_t kRedrawPauseMs = 250;
    // The most WARNING lines a run writes; the log holds them all.
    static constexpr int kWarningLines = 100;

    // Writes to the two descriptors; the progress line only when errorFd is a
    // terminal.
    explicit RunTerminal(int outputFd = 1, int errorFd = 2, TickSource ticks = nullptr);

    // Draws the progress line unless it was drawn less than kRedrawPauseMs ago.
    void ShowProgress(const RunProgress& progress);
    // The text of an ERROR event line of the run, as ErrorText makes it.
    void Error(std::string_view eventText);
    // The text of a WARNING event line, as ErrorText makes it; past
    // kWarningLines only counted.
    void Warning(std::string_view eventText);
    // Lines for the person, "\n" between them.
    void Note(std::string_view text);
    // A question for the person, "\n" between its lines; only on a terminal
    // (a run whose standard error is no terminal has nobody to ask there).
    void Ask(std::string_view text);
    // The run's last line, after the count of the warnings not shown ("cwjob:
    // 12 more warnings are in <cairnstow.log>"); ends the progress line for
    // good.
    void LastLine(std::string_view text);

    // The progress line for a terminal columns wide: at most columns - 1
    // columns (the last column would wrap on some terminals), counted as the
    // terminal counts them (a wide character takes two, a combining mark
    // none), the current file cut at its front ("..." then its end) to fit,
    // control characters shown as "?".
    static std::string ProgressLine(const RunProgress& progress, size_t columns);
    // "<program>: <what failed>: <reason>" for the text of an ERROR line:
    // without its "Error: ", the chain of function codes in front and the
    // thread and process marks behind; the system's reason that a failure
    // carries after ", " becomes ": <reason>". Control characters show as "?".
    static std::string ErrorText(std::string_view program, std::string_view eventText);
    // The system's reason that a failure's text carries after its last ", "
    // ("No space left on device"); empty when it carries none.
    static std::string SystemReason(std::string_view failure);

private:
    void ClearProgress();
    void WriteError(const std::string& line);

    int outputFd_;
    int errorFd_;
    TickSource ticks_;
    bool drawProgress_;
    bool progressShown_ = false;
    bool lastLineWritten_ = false;
    bool everDrawn_ = false;
    int warningsShown_ = 0;
    int warningsHeld_ = 0;
    uint32_t lastDrawTick_ = 0;
};
