// File attributes as the file systems exchange them: one lower-case letter per
// attribute, always in the order a c e d h n o r s t, each standing for a
// Windows attribute bit. "d" marks a folder in every file system; the other
// letters mean what the table says only for file systems over stored files.
#pragma once

#include "String/MString.h"

#include <cstdint>

namespace Core {

namespace Attrib {
inline constexpr uint32_t Archive = 0x20;       // a
inline constexpr uint32_t Compressed = 0x800;   // c
inline constexpr uint32_t Encrypted = 0x4000;   // e
inline constexpr uint32_t Directory = 0x10;     // d
inline constexpr uint32_t Hidden = 0x2;         // h
inline constexpr uint32_t Normal = 0x80;        // n
inline constexpr uint32_t Offline = 0x1000;     // o
inline constexpr uint32_t ReadOnly = 0x1;       // r
inline constexpr uint32_t System = 0x4;         // s
inline constexpr uint32_t Temporary = 0x100;    // t
}  // namespace Attrib

// The letters of the bits that are set, in table order (archive, hidden and
// read-only give "ahr"); bits outside the table are ignored.
MString AttribLetters(uint32_t bits);

// The bits of every letter of the table that occurs anywhere in letters,
// ORed together; other characters are ignored ("rha" gives the bits of "ahr").
uint32_t AttribBits(const MString& letters);

}  // namespace Core
