// The last-error value of the disc chain: the storage drivers, the storage
// handler and the disc-writing service report why an operation failed or
// answered no through one code per thread, in the numbering the disc command
// protocol carries to its client (the codes below; a failed file call passes
// on the code its errno maps to).
//
// Set the code at the failing call, from errno captured there, before anything
// else can change errno. Every thread has its own value, 0 at its start.
#pragma once

#include <cstdint>
#include <string>

namespace Disc {

inline constexpr uint32_t kErrorSuccess = 0;
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorTooManyOpenFiles = 4;
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorInvalidDrive = 15;
inline constexpr uint32_t kErrorWriteProtect = 19;
inline constexpr uint32_t kErrorWriteFault = 29;
inline constexpr uint32_t kErrorSharingViolation = 32;
inline constexpr uint32_t kErrorNotSupported = 50;
inline constexpr uint32_t kErrorFileExists = 80;
inline constexpr uint32_t kErrorDiskFull = 112;
inline constexpr uint32_t kErrorUnrecognizedMedia = 1785;
inline constexpr uint32_t kErrorInvalidMedia = 4300;
inline constexpr uint32_t kErrorMediaUnavailable = 4308;

// An errno without a code of its own above is carried as this bit plus the
// errno, so that its system text is not lost on the way to the client.
inline constexpr uint32_t kErrnoCodeBit = 0x20000000;

void SetLastError(uint32_t code);
uint32_t GetLastError();

// The code for an errno value (0 for 0).
uint32_t CodeFromErrno(int errnoValue);
// SetLastError(CodeFromErrno(errnoValue)).
void SetLastErrorFromErrno(int errnoValue);

// The text for a code: the system's text where an errno stands behind the
// code, the disc chain's own for the media codes; empty for 0 and for a code
// that is none of these.
std::string ErrorText(uint32_t code);

}  // namespace Disc
