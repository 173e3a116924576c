/*
 * Reads a written volume from its start in blocks of 64 KiB and drops the data, so that read
 * errors and an early end come to light. It does not compare the content with anything. The
 * failure text is set only when the answer is false.
 */
#include "VerifyVolume.h"

#include "Platform/FileIO.h"
#include "Platform/System.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

bool ReadVolumeBack(const std::string& path, std::string& failure) {
    Core::Platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen()) {
        failure = "Unable to open " + path + ": " + Core::Platform::SystemErrorText(errno);
        return false;
    }
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) {
        failure = "Unable to read " + path + ": " + Core::Platform::SystemErrorText(errno);
        return false;
    }
    constexpr size_t kBlock = 65536;
    std::vector<char> block(kBlock);
    // The size is taken once, before the loop. 150000 bytes make three rounds, at 0, 65536 and
    // 131072; an empty volume makes none and succeeds.
    for (off_t requested = 0; requested < status.st_size; requested += kBlock) {
        ssize_t got;
        do {
            // A read broken off by a signal is repeated, so a stop signal does not look like a bad
            // volume.
            got = ::read(file.Get(), block.data(), kBlock);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            failure = "Unable to read " + path + ": " + Core::Platform::SystemErrorText(errno);
            return false;
        }
        if (got == 0) {
            failure = "Unable to read " + path + ": the volume ends early";
            return false;
        }
    }
    return true;
}
