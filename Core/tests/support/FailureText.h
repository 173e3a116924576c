// The error text a piece of code raises, for the tests of every library.
#pragma once

#include "Object/Exception.h"

#include <cerrno>
#include <functional>
#include <string>

namespace CoreTest {

// The error text that f raises, "<no failure>" when it raises none. The
// thread's last system error is cleared first, so that a raise site that adds
// the system's text adds a known one (none).
inline std::string FailureText(const std::function<void()>& f) {
    try {
        errno = 0;
        f();
    } catch (const Core::Exception& e) {
        return e.Message();
    }
    return "<no failure>";
}

}  // namespace CoreTest
