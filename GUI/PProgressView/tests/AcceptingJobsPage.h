// The jobs page as far as a run needs it: "save" writes nothing, counts, and
// lets the run start.
#pragma once

#include "PageCommands.h"

class AcceptingJobsPage : public ICommandable {
public:
    void Command(Core::MString name) override {
        if (name == "save") ++saves;
    }
    Core::MReference<CommandList> GetCommands() override { return {}; }
    int saves = 0;
};
