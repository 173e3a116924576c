// A stand-in for the service control library: launch_schedule appends
// "<command line>|<account>" to the file that CWTEST_LAUNCH_LOG names and
// answers CWTEST_LAUNCH_RESULT (0 when unset).
#include <cstdio>
#include <cstdlib>

extern "C" int launch_schedule(char* commandLine, const char* account) {
    if (const char* log = std::getenv("CWTEST_LAUNCH_LOG")) {
        if (FILE* out = std::fopen(log, "a")) {
            std::fprintf(out, "%s|%s\n", commandLine, account);
            std::fclose(out);
        }
    }
    const char* result = std::getenv("CWTEST_LAUNCH_RESULT");
    return result != nullptr ? std::atoi(result) : 0;
}
