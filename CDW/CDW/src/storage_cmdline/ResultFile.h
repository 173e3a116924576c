// The result file "action.out": what the service answers to one command.
#pragma once

#include <cstdint>
#include <string>

struct CommandAnswer {
    int32_t error_code = 0;
    std::string error_msg;
    std::string result;
};

// "error_code=<code>\nerror_msg=<text>\n", then "result=<text>" without a line
// end when the result is not empty.
std::string ResultText(const CommandAnswer& answer);

// The result file's path for a command file's: everything after the last "."
// of its name replaced by "out" ("action.in" answers in "action.out"); a name
// without "." gets ".out" appended.
std::string ResultFilePath(const std::string& commandFile);

// Writes the answer (mode 0600) under a temporary name in the result file's
// folder and renames it into place, so that a reader never sees half an
// answer. Answers 0 or the errno of the step that failed (nothing is left
// behind then).
int WriteResultFile(const std::string& path, const CommandAnswer& answer);
