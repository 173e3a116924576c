// One registry value as a byte stream: reading yields the value's byte form,
// writing collects a byte form that Close stores.
//
// Byte form: the type code as an unsigned 32-bit little-endian number, then
// the data exactly as the store keeps it (strings with their closing zero
// byte, numbers in their stored byte order). A value of n data bytes is n + 4
// bytes long.
//
// The open mode's first letter "r" reads; anything else writes. "c" creates
// (refused when the key exists already), "o" creates or replaces; a writing
// mode with neither replaces a value that exists and refuses a missing one.
// The type set is that of the registry file system: beginning with "d", the
// stream stands for the key itself, which a writing mode creates or opens and
// whose default value reads; nothing is written at Close.
//
// Reading never changes the registry: the value is taken once, at init, and
// a missing key or value fails there. Writing keeps the written pieces in
// memory and touches the store only at Close.
//
// A stream belongs to the one caller that opened it. Its last handle closes
// it; a failure of that implicit Close is logged, not raised.
#pragma once

#include "IO/IByteStream.h"
#include "Platform/RegistryRoots.h"
#include "String/MString.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class MRegistryValueStream : public Core::IByteStream {
public:
    MRegistryValueStream();
    ~MRegistryValueStream() override;

    // Sets the stream up for the value valueName (empty: the key's default
    // value) of keyPath below root. Raises for an empty key path, mode or
    // type set, or a missing root; answers 0 when the stream is ready, -1
    // when the value cannot be read or the key cannot be created (the store's
    // refusal, a "c" stream on an existing key).
    int init(std::optional<Core::Platform::RegistryRoot> root, const Core::MString& keyPath, const Core::MString& mode,
             const Core::MString& typeSet, const Core::MString& valueName);

    // Reading: the next bytes of the byte form, 0 at its end. Writing: -1.
    int64_t Read(char* buffer, int64_t count) override;
    // Writing: collects the bytes and answers count. Reading: -1.
    int64_t Write(const char* buffer, int64_t count) override;
    // Stores what was written (raising under 18845546 when it holds fewer than
    // the four bytes of a type code, or when the store refuses the write;
    // nothing is written then) and returns the stream to its empty state.
    void Close() override;

    // Returns the stream to its empty state without writing.
    void reset();

private:
    bool Reading() const { return mode_.Length() > 0 && mode_[1] == 'r'; }
    bool KeyOnly() const { return typeSet_.Length() > 0 && typeSet_[1] == 'd'; }
    // Creates the key when missing; -1 for a "c" stream on an existing key.
    int CreateKey();
    // Writes the collected byte form.
    void Store();
    // root\key\value, for failure texts.
    std::string Where() const;

    std::optional<Core::Platform::RegistryRoot> root_;
    Core::MString mode_;
    Core::MString typeSet_;
    std::string keyPath_;
    std::string valueName_;
    std::string bytes_;  // the byte form read
    size_t position_ = 0;
    std::vector<std::string> written_;  // the bytes written, in blocks
    size_t writtenLength_ = 0;
};
