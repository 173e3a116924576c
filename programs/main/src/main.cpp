// cwmain, the job editor, and cwjob (the same program under a second name),
// the job runner: cwjob <job>.xml [-c<level>] [-r<id>].
#include "MainRoutine.h"

int main(int argc, char** argv) { MainProgram::RunMain(argc, argv); }
