// The setting "cdw/preferred_driver" as the handler reads it.
#include "IsolatedRegistry.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "PreferredDriverOption.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Writes the setting to the registry and reads it back through PreferredDriverOption, first as a
// plain name, then as an environment variable.
TEST(PreferredDriverOptionTest, TheSettingIsReadWithItsVariablesExpanded) {
    CoreTest::IsolateProcessRegistryInTemp();
    const auto registry = Core::GetObjectRegistry();
    registry->SetString("config/cdw/preferred_driver", "storage_burn");
    EXPECT_EQ(PreferredDriverOption(), "storage_burn");
    ::setenv("CW_TEST_DRIVER_NAME", "storage_beta", 1);
    registry->SetString("config/cdw/preferred_driver", "%CW_TEST_DRIVER_NAME%");
    // The answer differs from the first one, so the setting is read again and not remembered.
    EXPECT_EQ(PreferredDriverOption(), "storage_beta");
    ::unsetenv("CW_TEST_DRIVER_NAME");
}

}  // namespace
