#include "Usage.h"

namespace MainProgram {

const char* UsageText() {
    return "Usage:\n"
           "  cwjob <job>.xml [-c<level>] [-r<schedule>]\n"
           "      Runs the job file <job>.xml of the job folder (a name, not a path).\n"
           "      -c<level>: a verify run (1 Fast, 5 Secure); -r<schedule>: a run of that schedule.\n"
           "      Exits 0 when completed, 2 when completed with warnings, 1 when failed,\n"
           "      stopped, refused or not found, 255 on a start-up error.\n"
           "  cwmain                  Opens the job editor (needs a display).\n"
           "  cwmain <job>.xml ...    As cwjob.\n"
           "  cwmain --install        Installs for every user; --installcurrentuser for this user.\n"
           "  cwmain --uninstall      Uninstalls; --askclean asks whether to delete the user data.\n"
           "  cwmain --test           Starts and ends at once.\n"
           "  cwmain --help           Prints this text.\n";
}

}  // namespace MainProgram
