// Helpers of the string tests: a value's place in the string pool, and the
// error text a call raises.
#pragma once

#include "FailureText.h"
#include "MStringText.h"
#include "Object/Exception.h"

#include "String/MString.h"
#include "String/MStringMemoryHandler.h"

#include <cerrno>
#include <functional>
#include <string>

namespace Core {

struct MStringInternals {
    static int Id(const MString& s) { return s.id_; }
    static int Offset(const MString& s) { return s.offset_; }
    static const char* Text(const MString& s) { return s.text_; }
    static int Holders(const MString& s) { return MStringMemoryHandler::Instance().RefCount(s.id_); }
    static int BlockSize(const MString& s) { return MStringMemoryHandler::Instance().Capacity(s.id_); }
};

}  // namespace Core

namespace CoreTest {

// The error text f raises, cut before the location marks; errno is cleared
// first, since raise sites append its system text.
inline std::string FailureOf(const std::function<void()>& f) {
    errno = 0;
    const std::string text = FailureText(f);
    return text.substr(0, text.find("[MTID:"));
}

// The error text f raises while errno still holds ENOENT from some earlier
// call: a check that calls no system function must not append that text.
inline std::string FailureWithStaleErrno(const std::function<void()>& f) {
    return FailureOf([&] {
        errno = ENOENT;
        f();
    });
}

}  // namespace CoreTest
