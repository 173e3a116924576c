// Byte counts as texts for people, and back. A kilobyte is 1024 bytes.
#pragma once

#include "String/MString.h"

#include <cstdint>

namespace Core {

// The byte count a size text such as "650M", "1.5 GB" or "4096" names. Case
// and blanks do not matter; the first of K, M, G and B found (tested in that
// order) gives the factor and ends the number, which is read as
// MString::ToDouble reads it. No unit means bytes; a text that holds no
// readable number gives 0 ("1TB" too: "T" is no unit). Truncated toward zero
// and kept within the 64-bit range. Failures carry the code 82764705.
int64_t s2b(MString text);

// Whole kilobytes, a part of one counting as one, in digit groups of three,
// each followed by a blank, then "KB": 1048576 gives "1 024 KB". A negative
// count gives the empty text. Failures carry the code 86503834.
MString b2s(int64_t bytes);

// The count in the largest unit (B, KB, MB, GB, TB, PB, EB) that keeps it at
// or below 10000, each step rounding up: 10 MiB + 1 byte gives "11 MB".
// Grouped as b2s groups them; a minus sign counts as a digit of the first
// group ("-1 234 B"). Failures carry the code 57894604.
MString b2ts(int64_t bytes);

}  // namespace Core
