// Which mode the main program runs in, decided by its command line alone.
#pragma once

#include <string>
#include <vector>

namespace MainProgram {

enum class StartMode {
    Test,                // "--test" first: end at once
    Help,                // "--help" or "-h" first: print the command line's forms
    Version,             // "--version" first: print the product's version
    Refused,             // cwjob given something that is neither a job file nor its switch
    Install,             // "--install" or "--installcurrentuser" first
    AskClean,            // "--askclean" alone
    Uninstall,           // "--uninstall" alone
    Editor,              // no job file among the arguments
    Job,                 // a job file among the arguments
};

// The mode for the arguments after the program name. Switches count only as
// the first argument and only spelt exactly ("--askclean" and "--uninstall"
// only as the one argument); a job file is any argument whose lower-cased
// text contains ".cwj" or ".xml", wherever it stands. Any other argument is
// left to the plug-ins, which read the command line themselves.
//
// Under its second name (jobProgram) the program is the job runner and
// takes nothing but a job file, whose name ends with ".xml" or ".cwj" in
// any case, followed by the engine's switches "-c<level>" and "-r<id>";
// "--test", "--help" and "--version" first keep their meaning. Anything else
// (no argument, an unknown switch, a name without a job extension) is
// Refused, so that a mistyped job never opens the editor.
StartMode ChooseStartMode(const std::vector<std::string>& arguments, bool jobProgram = false);

// Why the job program refuses arguments, in a few words ("myjob: not a job
// file"); empty when it takes them.
std::string JobProgramRefusal(const std::vector<std::string>& arguments);

// True when an argument names a job file (the test above).
bool NamesJobFile(const std::string& argument);

}  // namespace MainProgram
