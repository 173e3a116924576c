// The login name of a user id, for the lines that say whom a job runs as.
#pragma once

#include <sys/types.h>

#include <string>

// The user name of uid, or its number when the passwd database has none.
std::string AccountName(uid_t uid);
