// The object id that handles carry.
#pragma once

#include <cstdint>

namespace Core {

// An object's row in the reference table plus one; 0 is the null id.
class OID {
public:
    OID() = default;
    explicit OID(int32_t value) : value(value) {}
    OID(const OID&) = default;
    OID& operator=(const OID&) = default;
    // A destroyed id reads as null.
    ~OID() { value = 0; }

    bool IsValid() const { return value != 0; }
    bool operator==(const OID& other) const { return value == other.value; }

    int32_t value = 0;
};

}  // namespace Core
