/*
 * Converts between C++ values and the type code and raw bytes that a RegistryValue holds. The From
 * functions write the stored form, with terminating zeros for texts and little-endian bytes for
 * numbers. The As methods check the type, and for numbers the size, before they decode, and raise
 * an error through WrongType on a mismatch.
 */
#include "Object/Exception.h"
#include "Platform/LittleEndian.h"
#include "Platform/RegistryStore.h"

namespace Core::Platform {

namespace {

constexpr int kFromMultiStringCode = 89797386;
constexpr int kAsStringCode = 22669231;
constexpr int kAsMultiStringCode = 69431582;
constexpr int kAsDwordCode = 53270874;
constexpr int kAsQwordCode = 37081237;
constexpr int kBadItemCode = 82075397;
constexpr int kWrongTypeCode = 94791759;

const uint8_t* BytesOf(std::string_view data) { return reinterpret_cast<const uint8_t*>(data.data()); }

RegistryValue Text(uint32_t type, std::string_view text) {
    RegistryValue value{type, std::string(text)};
    value.data += '\0';
    return value;
}

[[noreturn]] void WrongType(const char* wanted, uint32_t type) {
    Raise(kWrongTypeCode, std::string("Registry value is not ") + wanted + " (type " + std::to_string(type) + ")");
}

}  // namespace

RegistryValue RegistryValue::FromString(std::string_view text) { return Text(RegistryType::String, text); }

RegistryValue RegistryValue::FromExpandString(std::string_view text) {
    return Text(RegistryType::ExpandString, text);
}

RegistryValue RegistryValue::FromMultiString(const std::vector<std::string>& items) {
    return Guarded(kFromMultiStringCode, [&] {
        RegistryValue value{RegistryType::MultiString, {}};
        for (const std::string& item : items) {
            // A zero byte separates items and an empty item marks the end of the list, so either
            // would change the list on reading.
            if (item.empty() || item.find('\0') != std::string::npos)
                Raise(kBadItemCode, "A multi-string item may not be empty or hold a zero byte");
            value.data += item;
            value.data += '\0';
        }
        // The items a and b are stored as a, 0, b, 0, 0; an empty list is a single zero.
        value.data += '\0';
        return value;
    });
}

RegistryValue RegistryValue::FromDword(uint32_t number) {
    uint8_t bytes[4];
    PutLE32(bytes, number);
    return {RegistryType::Dword, std::string(reinterpret_cast<const char*>(bytes), sizeof bytes)};
}

RegistryValue RegistryValue::FromQword(uint64_t number) {
    uint8_t bytes[8];
    PutLE64(bytes, number);
    return {RegistryType::Qword, std::string(reinterpret_cast<const char*>(bytes), sizeof bytes)};
}

RegistryValue RegistryValue::FromBinary(std::string_view bytes) { return {RegistryType::Binary, std::string(bytes)}; }

std::string RegistryValue::AsString() const {
    return Guarded(kAsStringCode, [&] {
        if (type != RegistryType::String && type != RegistryType::ExpandString) WrongType("a string", type);
        // Stops at the first zero, even if more bytes follow. Without a zero, find gives npos and
        // substr returns all the data.
        return data.substr(0, data.find('\0'));
    });
}

std::vector<std::string> RegistryValue::AsMultiString() const {
    return Guarded(kAsMultiStringCode, [&] {
        if (type != RegistryType::MultiString) WrongType("a multi-string", type);
        std::vector<std::string> items;
        size_t at = 0;
        while (at < data.size()) {
            // An item without its closing zero runs to the end of the data. Then at becomes size +
            // 1 below and the loop ends.
            const size_t end = std::min(data.find('\0', at), data.size());
            // An empty item closes the list, and bytes behind it are ignored.
            if (end == at) break;
            items.push_back(data.substr(at, end - at));
            at = end + 1;
        }
        return items;
    });
}

uint32_t RegistryValue::AsDword() const {
    return Guarded(kAsDwordCode, [&] {
        if ((type != RegistryType::Dword && type != RegistryType::DwordBigEndian) || data.size() != 4)
            WrongType("a 32-bit number", type);
        if (type == RegistryType::Dword) return GetLE32(BytesOf(data));
        // Reversing the bytes turns big-endian into little-endian: 00 00 01 02 becomes 02 01 00
        // 00, which reads as 258. The temporary string lives until GetLE32 has returned.
        return GetLE32(BytesOf(std::string(data.rbegin(), data.rend())));
    });
}

uint64_t RegistryValue::AsQword() const {
    return Guarded(kAsQwordCode, [&] {
        if (type != RegistryType::Qword || data.size() != 8) WrongType("a 64-bit number", type);
        return GetLE64(BytesOf(data));
    });
}

}  // namespace Core::Platform
