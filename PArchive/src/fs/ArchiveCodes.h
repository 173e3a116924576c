// Raise codes of the archive file system's messages that more than one place
// raises, or that callers look for.
#pragma once

namespace ArchiveCodes {

inline constexpr int kStoreNull = 13618344;             // "store null"
inline constexpr int kEmptyPath = 54454942;             // "empty path"
inline constexpr int kNotFoundInIndex = 75224967;       // "Unable to find file: " (index)
inline constexpr int kNotFoundInScan = 33825245;        // "Unable to find file: " (scan)
inline constexpr int kCompressionRange = 33473462;      // "Compression level out of range"
inline constexpr int kEncryptionRange = 82873007;       // "Encryption level out of range"
inline constexpr int kDeleteNotImplemented = 18136959;  // "Not implemented"
inline constexpr int kBadIndexData = 47146988;          // "bad index data"
inline constexpr int kUnableToWriteIndex = 98553302;    // "Unable to write archive index"
inline constexpr int kIndexBuildCancelled = 47889089;   // "Index Build Cancelled"
inline constexpr int kNoPassword = 23151738;            // "Encryption needs a password"
inline constexpr int kOpenedForReading = 32888228;      // "Archive opened for reading"
inline constexpr int kOpenedForWriting = 16573773;      // "Archive opened for writing"
inline constexpr int kBadArchiveMode = 88672886;        // "Archive mode must either read or write"
inline constexpr int kEntryNameTooLong = 32668074;      // "Entry name too long: "
inline constexpr int kEntryDamaged = 64420917;          // "Entry damaged: " (size against the index)

}  // namespace ArchiveCodes
