// The search for the password of an encrypted block whose header check the
// transform's password does not match.
//
// The candidates, in turn: the password that "restore_pwd2" holds (key
// "last"; the user is asked when it holds none), then for each refused
// candidate what the archive's rescue record yields for it, then the user's
// answer to "restore_pwd" (key "new"). Without "restore_pwd2", or without
// "restore_pwd" when its turn comes, the candidate is taken as it is and the
// block's decoding judges it. An empty candidate gives up, and so does an
// answer the prompt has given before (a prompt that cannot ask the user would
// otherwise be asked for ever).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The password to read the block with, starting from current; none when the
// search gives up. check is the block header's password check (not 0).
std::optional<std::string> FindBlockPassword(uint32_t check, const std::string& current);
