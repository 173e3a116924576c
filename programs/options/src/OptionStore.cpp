/*
 * Offers the settings and the event log through three C functions. Their bodies run inside Answer,
 * which turns an exception into -1, and the conversion of the C strings happens there as well.
 * GetOption and SetOption build the registry name with SettingName; ApplicationEvent takes its
 * word and code offset from KindOf and leaves the writing to BackupLog.
 */
#include "OptionStore.h"

#include "BackupLog.h"
#include "IO/MPathString.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"

#include <cstring>

namespace {

using Core::MString;

MString SettingName(const char* name) { return MString(Core::ConfigKeys::kConfigPrefix) + MString(name); }

struct EventKind {
    const char* word;
    int offset;
};

EventKind KindOf(int type) {
    switch (type) {
        case 0: return {"STATUS", 100};
        case 1: return {"WARNING", 500};
        case 2: return {"WARNING", 900};
        default: return {"", 0};
    }
}

// Runs body; any failure (ours or a foreign one) answers -1.
template <class Body>
int Answer(Body&& body) noexcept {
    // Answer is noexcept, so an exception that got past this block would end the calling process.
    try {
        return body();
    } catch (...) {
        return -1;
    }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int GetOption(const char* name, char* buffer, int size) {
    return Answer([&] {
        MString value = Core::GetObjectRegistry()->GetString(SettingName(name));
        // Pos counts from 1, so a value that begins with "%" is expanded too.
        if (value.Pos('%') > 0) value = Core::MPathString(value).EvalEnv();
        // Measured after the expansion. "abcdef" needs 7: a size of 6 answers 7 and leaves the
        // buffer alone, a size of 7 copies and answers 0.
        const int needed = value.Length() + 1;
        if (buffer == nullptr || size < needed) return needed;
        std::memcpy(buffer, value.view().data(), static_cast<size_t>(value.Length()));
        buffer[value.Length()] = '\0';
        return 0;
    });
}

__attribute__((visibility("default"))) int SetOption(const char* name, const char* value) {
    return Answer([&] {
        Core::GetObjectRegistry()->SetString(SettingName(name), MString(value));
        return 0;
    });
}

__attribute__((visibility("default"))) int ApplicationEvent(int type, int code, const char* source, const char* where,
                                                            const char* text) {
    return Answer([&] {
        const EventKind kind = KindOf(type);
        const MString upperSource = MString(source).UpperCase();
        // Type 1 with code 1 from "sCHEDULER" gives 1 + 500 + 3000 = 3501.
        int total = code + kind.offset;
        if (upperSource == MString("SCHEDULER")) total += 3000;
        BackupLog::WriteEvent(MString(where), upperSource, MString(kind.word), total, MString(text));
        return 0;
    });
}
}
