// Tagged digest texts: a fingerprint of a text that may be stored and compared
// in place of the text, in any process and on any run.
//
// The hash text is always 44 characters: "{H08A3E201:", two characters for
// each of the 16 bytes b of the MD5 digest of the text's bytes (0x30 + the low
// five bits of b, then "0" or "@" for bit 0 of b), and "}". Only 80 bits of
// the digest survive and there is no salt: never use it to store passwords or
// to check anything that must be secure.
#pragma once

#include "String/MString.h"

namespace Core {

// The hash text of every byte of text (zero bytes included). Failures carry
// the code 70960503.
MString Hash(const MString& text);

// True when text begins with the tag "{H08A3E201:"; nothing after it is
// examined.
bool IsHash(const MString& text);

}  // namespace Core
