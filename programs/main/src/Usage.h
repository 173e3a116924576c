// The command line's forms, which "--help" prints.
#pragma once

namespace MainProgram {

// The forms of the command line of the main and the job program, and the
// exit statuses of a job run, one a line.
const char* UsageText();

}  // namespace MainProgram
