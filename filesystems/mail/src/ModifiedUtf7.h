// The modified UTF-7 of IMAP folder names (RFC 3501, 5.1.3), in which the
// dot-separated Maildir layout stores them: printable ASCII stands for
// itself, "&" is "&-", and any other run of characters is "&", the base64 of
// its UTF-16 (with "," for "/") and "-".
#pragma once

#include <string>
#include <string_view>

namespace Mail {

// The UTF-8 name that an encoded folder name stands for; a stretch that is
// not valid modified UTF-7 stays as written.
std::string DecodeFolderName(std::string_view encoded);

// The encoded form of a UTF-8 folder name.
std::string EncodeFolderName(std::string_view name);

}  // namespace Mail
