// Test access to a value's place in the string pool.
#pragma once

#include "String/MString.h"
#include "String/MStringMemoryHandler.h"

namespace Core {

struct MStringInternals {
    static int Id(const MString& s) { return s.id_; }
    static int Offset(const MString& s) { return s.offset_; }
    static const char* Text(const MString& s) { return s.text_; }
    static int Holders(const MString& s) { return MStringMemoryHandler::Instance().RefCount(s.id_); }
    static int BlockSize(const MString& s) { return MStringMemoryHandler::Instance().Capacity(s.id_); }
};

}  // namespace Core
