#include "ResultFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

std::string ResultText(const CommandAnswer& answer) {
    std::string text = "error_code=" + std::to_string(answer.error_code) + "\nerror_msg=" + answer.error_msg + "\n";
    if (!answer.result.empty()) text += "result=" + answer.result;
    return text;
}

std::string ResultFilePath(const std::string& commandFile) {
    const auto slash = commandFile.rfind('/');
    const auto dot = commandFile.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return commandFile + ".out";
    return commandFile.substr(0, dot + 1) + "out";
}

int WriteResultFile(const std::string& path, const CommandAnswer& answer) {
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    const std::string text = ResultText(answer);
    size_t written = 0;
    int error = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            break;
        }
        written += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(temporary.c_str());
    return error;
}
