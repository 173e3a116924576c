/*
 * Looks a user id up in the passwd database and falls back to its decimal digits.
 */
#include "AccountName.h"

#include <pwd.h>

#include <vector>

std::string AccountName(uid_t uid) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return found->pw_name;
    return std::to_string(uid);
}
