// The main routine of cwmain and cwjob: the start-up steps in their order,
// the choice of mode, the application loop and the end of the process.
#pragma once

namespace MainProgram {

// Runs the program and ends the process; never returns. Every end is an
// immediate exit with the mode's status (no library is unloaded; only the
// form a plug-in made is deleted, after the loop): 0 for "--test",
// "norun.dat", a refused second editor and an editor loop that ended; in job
// mode the status the engine ended the loop with (0 completed, 2 completed
// with file warnings, 1 everything else); 255 for a failure before the loop.
[[noreturn]] void RunMain(int argc, char** argv);

}  // namespace MainProgram
