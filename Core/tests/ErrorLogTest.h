// A test whose "errors.log" goes to a fresh folder of its own.
#pragma once

#include "Object/Exception.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace CoreTest {

class ErrorLogTest : public ::testing::Test {
protected:
    void SetUp() override { Core::SetLogDir(folder.Path().c_str()); }
    void TearDown() override { Core::SetLogDir(""); }
    // Everything logged so far.
    std::string Log() const { return ReadFile(folder / "errors.log"); }
    TempFolder folder;
};

}  // namespace CoreTest
