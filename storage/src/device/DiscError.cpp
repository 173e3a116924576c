/*
 * Keeps a last error code for each thread and translates between errno values, Disc codes and
 * text. An errno without a table entry travels inside the code under kErrnoCodeBit, so ErrorText
 * can still recover it.
 */
#include "DiscError.h"

#include "Platform/System.h"

#include <cerrno>

namespace Disc {

namespace {

// A code must be read on the thread that set it.
thread_local uint32_t lastError = kErrorSuccess;

struct ErrnoCode {
    int errnoValue;
    uint32_t code;
};

// Both directions: an errno found here becomes its code, and the code's text
// is that errno's system text.
constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, kErrorFileNotFound}, {EMFILE, kErrorTooManyOpenFiles}, {EACCES, kErrorAccessDenied},
    {EPERM, kErrorAccessDenied},  {ENODEV, kErrorInvalidDrive},      {EROFS, kErrorWriteProtect},
    {EIO, kErrorWriteFault},      {EBUSY, kErrorSharingViolation},   {ENOTSUP, kErrorNotSupported},
    {EEXIST, kErrorFileExists},   {ENOSPC, kErrorDiskFull},          {ENOMEDIUM, kErrorMediaUnavailable},
    {EMEDIUMTYPE, kErrorUnrecognizedMedia},
};

}  // namespace

void SetLastError(uint32_t code) { lastError = code; }

uint32_t GetLastError() { return lastError; }

uint32_t CodeFromErrno(int errnoValue) {
    if (errnoValue == 0) return kErrorSuccess;
    for (const auto& entry : kErrnoCodes)
        if (entry.errnoValue == errnoValue) return entry.code;
    return kErrnoCodeBit | static_cast<uint32_t>(errnoValue);
}

void SetLastErrorFromErrno(int errnoValue) { SetLastError(CodeFromErrno(errnoValue)); }

std::string ErrorText(uint32_t code) {
    // Answered before the table is searched: ENOMEDIUM maps to kErrorMediaUnavailable, but the
    // text comes from here, not from the system.
    switch (code) {
    case kErrorUnrecognizedMedia: return "The medium in the drive is of a kind that cannot be recognised";
    case kErrorInvalidMedia: return "The medium in the drive is not a valid medium for this operation";
    case kErrorMediaUnavailable: return "There is no medium in the drive";
    default: break;
    }
    if ((code & kErrnoCodeBit) != 0) return Core::Platform::SystemErrorText(static_cast<int>(code & ~kErrnoCodeBit));
    // The first match wins. EACCES and EPERM share kErrorAccessDenied, so that code gives the text
    // of EACCES even when it came from EPERM.
    for (const auto& entry : kErrnoCodes)
        if (entry.code == code) return Core::Platform::SystemErrorText(entry.errnoValue);
    return {};
}

}  // namespace Disc
