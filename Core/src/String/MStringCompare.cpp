// Equality and the system's one text order (bytes as signed values).
#include "String/MString.h"

#include "Object/Exception.h"

#include <algorithm>
#include <cstring>

namespace Core {

namespace {

constexpr int kEqualCode = 33018216;
constexpr int kLessCode = 41359763;
constexpr int kGreaterCode = 40429112;

// Bytes from 0x80 up count as negative, so 0xE9 (-23) sorts before 'A' (65), unlike in
// string_view's own order. When one text begins the other, the shorter comes first.
bool SignedLess(std::string_view a, std::string_view b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const auto x = static_cast<signed char>(a[i]);
        const auto y = static_cast<signed char>(b[i]);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

}  // namespace

// Views carry their length, so bytes after an embedded zero count too.
bool operator==(const MString& a, const MString& b) {
    return Guarded(kEqualCode, [&] { return a.view() == b.view(); });
}

bool operator<(const MString& a, const MString& b) {
    return Guarded(kLessCode, [&] { return SignedLess(a.view(), b.view()); });
}

// The swapped arguments keep both operators on one order.
bool operator>(const MString& a, const MString& b) {
    return Guarded(kGreaterCode, [&] { return SignedLess(b.view(), a.view()); });
}

}  // namespace Core
