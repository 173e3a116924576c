/*
 * Produces the unit file text that registers the program with systemd, and turns the output of
 * systemctl show back into the service's status codes. UnitText sends the program path through
 * ExecWord so that it stays one literal word.
 */
#include "SystemdUnit.h"

#include "ServiceIdentity.h"

namespace SystemdUnit {

namespace {

// The program as one ExecStart word: systemd expands "%" specifiers and reads
// "\" escapes in it, and splits it at blanks outside quotes.
std::string ExecWord(const std::string& program) {
    // /opt/my app/50% becomes "/opt/my app/50%%", quotes included. They are added last, so they
    // are not escaped themselves.
    std::string word;
    bool quote = false;
    for (const char c : program) {
        if (c == '%') word += "%%";
        else if (c == '\\' || c == '"') word += std::string("\\") + c;
        else word += c;
        if (c == ' ' || c == '\t' || c == '\'') quote = true;
    }
    return quote ? "\"" + word + "\"" : word;
}

}  // namespace

std::string UnitText(const std::string& program) {
    return std::string("[Unit]\nDescription=") + ServiceIdentity::kDescription +
           "\nAfter=local-fs.target\n\n[Service]\nType=simple\nExecStart=" + ExecWord(program) +
           "\nKillMode=process\nKillSignal=SIGTERM\nTimeoutStopSec=10\n\n[Install]\nWantedBy=multi-user.target\n";
}

int StatusOfShow(std::string_view shown) {
    using namespace ServiceIdentity::Status;
    const size_t at = shown.find("ActiveState=");
    if (at == std::string_view::npos) return kOther;
    // 12 is the length of "ActiveState=". Without a line break the value runs to the end of the
    // text.
    std::string_view state = shown.substr(at + 12);
    state = state.substr(0, state.find_first_of("\r\n"));
    if (state == "active") return kRunning;
    if (state == "activating" || state == "reloading") return kStartPending;
    if (state == "deactivating") return kStopPending;
    if (state == "inactive" || state == "failed") return kStopped;
    return kOther;
}

}  // namespace SystemdUnit
