// A string's text as the checks compare it.
#pragma once

#include "String/MString.h"

#include <string>

namespace CoreTest {

inline std::string Text(const Core::MString& s) { return std::string(s.view()); }

}  // namespace CoreTest
