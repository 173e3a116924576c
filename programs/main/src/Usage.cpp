/*
 * Holds the whole help text of the main and the job program in one constant string, which its
 * single function hands out.
 */
#include "Usage.h"

namespace MainProgram {

// The compiler joins the adjacent literals into one string that lives as long as the program, so
// the pointer stays valid and the caller must not free it. Each line, the last one too, ends in a
// newline, so the text can be written out as it stands.
const char* UsageText() {
    // Nothing ties this wording to the code that reads the options or ends a run, so a new option
    // or exit status has to be entered here by hand. Descriptions start after 23 characters;
    // "--installcurrentuser" with its indent takes 22 of them, so its description goes on the next
    // line.
    return "Usage: cwjob <job>.xml [-c<level>] [-r<schedule>]\n"
           "  or:  cwmain [--status | <backup>.cwa]\n"
           "  or:  cwmain --install | --installcurrentuser | --askclean | --uninstall\n"
           "Runs one backup, restore or verify job of the job folder (cwjob), or opens\n"
           "the job editor (cwmain, which needs a display).\n"
           "\n"
           "  <job>.xml            the job file: a name in the job folder\n"
           "  -c<level>            a verify run of the job: 1 Fast, 5 Secure\n"
           "  -r<schedule>         a run of the job's schedule <schedule>\n"
           "  --status             opens the editor on the job status page\n"
           "  <backup>.cwa         opens the editor on the restore page of that backup\n"
           "  --install            installs the scheduler service and the tray's start-up entry\n"
           "                       for every user\n"
           "  --installcurrentuser\n"
           "                       the same, the start-up entry for this user only\n"
           "  --askclean           asks whether an uninstall deletes the user data\n"
           "  --uninstall          stops and removes the scheduler service and the tray's\n"
           "                       start-up entry, and deletes the user data unless told to keep it\n"
           "  --test               starts and ends at once\n"
           "  -h, --help           prints this text\n"
           "  --version            prints the version\n"
           "\n"
           "A job run writes its progress line on standard error when that is a terminal,\n"
           "every error there as \"cwjob: <what failed>: <reason>\" and so every file it\n"
           "did not back up or restore and every verify difference, and its last line\n"
           "(\"Backup Completed [...]\" or \"Backup Failed\") on standard output.\n"
           "Ctrl-C, or the terminal closed, stops a run as the Stop button does.\n"
           "\n"
           "Exit status of a job run: 0 completed, 2 completed with file warnings,\n"
           "1 failed, stopped, refused or not found, 255 a start-up error or a wrong\n"
           "command line.\n";
}

}  // namespace MainProgram
