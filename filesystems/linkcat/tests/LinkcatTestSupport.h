// What the catalogue tests share: an isolated registry, data and home
// folder for the process (so that settings, the registry store and the XDG
// folders are the test's own), and the catalogue's error log in a folder of
// the test's own.
#pragma once

#include "CatalogueErrorLog.h"

#include "IsolatedRegistry.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace LinkcatTest {

class CatalogueTest : public testing::Test {
protected:
    CatalogueTest() {
        CoreTest::IsolateProcessRegistryInTemp();
        SetCatalogueErrorLog(ErrorLogPath());
    }
    ~CatalogueTest() override { SetCatalogueErrorLog(""); }

    std::string ErrorLogPath() const { return logs / kCatalogueErrorLogName; }
    std::string ErrorLog() const { return CoreTest::ReadFile(ErrorLogPath()); }

    CoreTest::TempFolder logs;
};

}  // namespace LinkcatTest
