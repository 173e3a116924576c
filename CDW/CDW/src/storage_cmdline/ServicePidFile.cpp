/*
 * Keeps the path and the exact text it wrote, so that Remove unlinks the file only while its
 * content is still that text; before Write the path is empty and Remove does nothing.
 */
#include "ServicePidFile.h"

#include "Platform/FileIO.h"

#include <fcntl.h>
#include <unistd.h>

std::string ServicePidFile::PathIn(const std::string& commandFolder) { return commandFolder + "/cwdiscd.pid"; }

int ServicePidFile::Write(const std::string& commandFolder) {
    path_ = PathIn(commandFolder);
    written_ = std::to_string(::getpid()) + "\n";
    return Core::Platform::ReplaceFile(path_, written_, 0600, Core::Platform::ModeOnReplace::Given);
}

void ServicePidFile::Remove() const {
    if (path_.empty()) return;
    std::string text;
    const Core::Platform::FileDescriptor file(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.IsOpen() && Core::Platform::ReadAll(file.Get(), text) == 0 && text == written_) ::unlink(path_.c_str());
}
