// A question of the media strategies (MediaObserver::kRequest) shown to the
// person who watches the run from a terminal, with how to answer it: the
// question itself waits on the job's request and action files
// (UserInteraction), which only the tray and the status page show. It
// answers 0 to every event, so that the observers after it are asked. Used
// on the job's thread only.
#pragma once

#include "MediaObserver.h"
#include "RunTerminal.h"

#include <string>

class TerminalQuestion : public MediaObserver {
public:
    // terminal: where the run is shown (not owned; it outlives this object).
    explicit TerminalQuestion(RunTerminal& terminal) : terminal_(terminal) {}

    int Notify(int kind, const Core::MString& first, const Core::MString& second) override;

    // The lines shown for the question title/request whose answer is read
    // from the action file at actionPath.
    static std::string QuestionText(const std::string& title, const std::string& request, const std::string& actionPath);

private:
    RunTerminal& terminal_;
};
