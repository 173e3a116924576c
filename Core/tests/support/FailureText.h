// The error text a piece of code raises, for the tests of every library.
#pragma once

#include "Object/Exception.h"

#include <functional>
#include <string>

namespace CoreTest {

// The error text that f raises, "<no failure>" when it raises none.
inline std::string FailureText(const std::function<void()>& f) {
    try {
        f();
    } catch (const Core::Exception& e) {
        return e.Message();
    }
    return "<no failure>";
}

}  // namespace CoreTest
