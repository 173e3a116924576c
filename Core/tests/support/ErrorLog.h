// Tests whose "errors.log" goes to a folder of their own.
#pragma once

#include "Object/Exception.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace CoreTest {

// Sends errors.log into folder for its lifetime; standard error afterwards.
class LogInto {
public:
    explicit LogInto(const std::string& folder) : path_(folder + "/errors.log") { Core::SetLogDir(folder.c_str()); }
    ~LogInto() { Core::SetLogDir(""); }
    LogInto(const LogInto&) = delete;
    LogInto& operator=(const LogInto&) = delete;

    // Everything logged so far.
    std::string Text() const { return ReadFile(path_); }

private:
    std::string path_;
};

// A test whose errors.log goes to a fresh folder of its own.
class ErrorLogTest : public ::testing::Test {
protected:
    // Everything logged so far.
    std::string Log() const { return log.Text(); }
    TempFolder folder;
    LogInto log{folder.Path()};
};

}  // namespace CoreTest
