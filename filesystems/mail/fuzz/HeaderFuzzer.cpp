// The message header reader on arbitrary bytes: the header block, encoded
// words, From and Date, and the file name built from them.
#include "ItemName.h"
#include "MessageHeader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Mail::MessageHeader header;
    if (Mail::ParseMessageHeader(text, header)) {
        const std::string date = header.dateUtc ? Mail::LocalTimeText(*header.dateUtc) : std::string();
        const std::string name = Mail::MakeFileName(header.subject, header.sender, date, 3, true);
        (void)Mail::NameKey(Mail::SanitizeName(name));
    }
    return 0;
}
