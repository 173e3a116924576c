/*
 * Makes and opens rescue records. Both directions end their key with RescueSuffix, so a record
 * made under one suffix does not open under another. Making starts the key with the setting as
 * given, recovering with the candidate's hash, and each reports failure as an empty text.
 */
#include "fs/RescueRecord.h"

#include "Object/Exception.h"
#include "String/MString.h"
#include "codec/CompressedBuffer.h"
#include "codec/FormatConstants.h"
#include "codec/HexText.h"
#include "fs/ArchiveRegistry.h"
#include "fs/ArchiveState.h"

#include <string>

namespace {

constexpr int kBadEncPCode = 44090656;

}  // namespace

Core::MString RescueSuffix() {
    const Core::MString suffix = ArchiveRegistry::GetString(ArchiveNames::kRescueSuffixSetting);
    return suffix.Length() > 0 ? suffix : Core::MString(ArchiveNames::kDefaultRescueSuffix);
}

Core::MString MakeRescueRecord(const Core::MString& password, const Core::MString& rescueSetting) {
    // The password is stored uncompressed behind a buffer header, so its limit is what the header
    // leaves of the size that recovery accepts.
    const int longest = kMaxRescueRecordBytes - int(ArchiveFormat::kBufferHeaderSize);
    if (password.Length() == 0 || password.Length() > longest) return Core::MString("");
    const Core::MString key = rescueSetting + RescueSuffix();
    std::string record;
    if (!ECLCompressAndEncryptString(password.view(), record, key.view(), eclNone, true, true)) return Core::MString("");
    return Core::MString(std::string_view(record));
}

Core::MString RecoverFromRescueRecord(const Core::MString& candidate) {
    try {
        const Core::MString key = candidate.Hash() + RescueSuffix();
        const Core::MString record = CurrentRescueRecord();
        // Drops an odd last digit: 541 digits become 540, which decode to 270 bytes.
        const std::string packed = HexToBytes(record.view().substr(0, size_t(record.Length() / 2) * 2));
        // Raised inside the try, so the caller sees only the logged error and the empty text.
        if (packed.size() > size_t(kMaxRescueRecordBytes)) Core::Raise(kBadEncPCode, "bad enc p");
        std::string password;
        if (!ECLDecompressAndDecryptString(packed, password, key.view(), kMaxRescueRecordBytes))
            Core::Raise(kBadEncPCode, "bad enc p");
        return Core::MString(std::string_view(password));
    } catch (...) {
        Core::LogError(kBadEncPCode, "bad enc p");
        return Core::MString("");
    }
}
