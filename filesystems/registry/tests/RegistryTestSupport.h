// A registry store of the test's own: the process's store, data and home
// folders point into a fresh folder for the test's lifetime, and so do those
// of the cwfs runs it starts.
#pragma once

#include "ErrorLog.h"
#include "FailureText.h"
#include "IsolatedRegistry.h"
#include "TempFolder.h"

#include "Platform/RegistryStore.h"

#include <gtest/gtest.h>

#include <string>

namespace RegistryTest {

using Core::Platform::RegistryHive;
using Core::Platform::RegistryStore;
using Core::Platform::RegistryValue;
using CoreTest::FailureText;

class RegistryFixture : public CoreTest::ErrorLogTest {
protected:
    RegistryFixture() { CoreTest::IsolateProcessRegistry(store.Path()); }

    static RegistryStore User() { return RegistryStore(RegistryHive::CurrentUser); }
    static RegistryStore Machine() { return RegistryStore(RegistryHive::LocalMachine); }

    // A value of a type that no named constructor makes.
    static RegistryValue Typed(uint32_t type, std::string data) { return RegistryValue{type, std::move(data)}; }

    CoreTest::TempFolder store;
};

// The byte form of a value: the type code, little-endian, then the data.
inline std::string ByteForm(uint32_t type, const std::string& data) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((type >> (8 * i)) & 0xFF);
    return bytes + data;
}

}  // namespace RegistryTest
