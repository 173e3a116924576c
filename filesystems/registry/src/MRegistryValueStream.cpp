#include "MRegistryValueStream.h"

#include "Object/Exception.h"
#include "Platform/LittleEndian.h"

#include <algorithm>

namespace {

constexpr int kEmptyPathCode = 49931811;
constexpr int kEmptyModeCode = 23833282;
constexpr int kEmptyTypeSetCode = 29498506;
constexpr int kEmptyKeyCode = 19309640;
constexpr int kCloseCode = 18845546;
constexpr int kDestructorCode = 63912407;
constexpr int kShortValueCode = 75284619;
constexpr int kValueExistsCode = 40673152;
constexpr int kValueMissingCode = 27164035;

constexpr size_t kTypeBytes = 4;
// Below the allocator's threshold for memory of its own from the system.
constexpr size_t kBlockSize = 64 * 1024;

std::string ByteForm(const Core::Platform::RegistryValue& value) {
    std::string bytes(kTypeBytes, '\0');
    Core::PutLE32(reinterpret_cast<uint8_t*>(bytes.data()), value.type);
    return bytes + value.data;
}

// The value whose byte form the blocks make up, in order. Every block but
// the last is full, so a form of four bytes or more has its type code whole
// in the first block.
Core::Platform::RegistryValue FromByteForm(const std::vector<std::string>& blocks, size_t length) {
    Core::Platform::RegistryValue value;
    value.type = Core::GetLE32(reinterpret_cast<const uint8_t*>(blocks.front().data()));
    value.data.reserve(length - kTypeBytes);
    value.data.append(blocks.front(), kTypeBytes);
    for (size_t i = 1; i < blocks.size(); ++i) value.data += blocks[i];
    return value;
}

}  // namespace

MRegistryValueStream::MRegistryValueStream() { SetName("MRegistryValueStream"); }

MRegistryValueStream::~MRegistryValueStream() {
    Core::GuardedNoThrow(kDestructorCode, [&] { Close(); });
}

int MRegistryValueStream::init(std::optional<Core::Platform::RegistryRoot> root, const Core::MString& keyPath,
                               const Core::MString& mode, const Core::MString& typeSet, const Core::MString& valueName) {
    if (keyPath.Length() == 0) Core::Raise(kEmptyPathCode, "Function argument 'iPath' is empty!");
    if (mode.Length() == 0) Core::Raise(kEmptyModeCode, "Function argument 'iMode' is empty!");
    if (typeSet.Length() == 0) Core::Raise(kEmptyTypeSetCode, "Function argument 'iAttribute' is empty!");
    if (!root) Core::Raise(kEmptyKeyCode, "Function argument 'iKey' is empty!");
    reset();
    root_ = std::move(root);
    keyPath_ = std::string(keyPath.view());
    valueName_ = std::string(valueName.view());
    mode_ = mode;
    typeSet_ = typeSet;
    if (Reading()) {
        const std::optional<Core::Platform::RegistryValue> value = root_->GetValue(keyPath_, valueName_);
        if (!value) return -1;
        bytes_ = ByteForm(*value);
        return 0;
    }
    if (KeyOnly() || mode_.Pos('c') > 0 || mode_.Pos('o') > 0) return CreateKey();
    return 0;
}

int MRegistryValueStream::CreateKey() {
    const bool exists = root_->KeyExists(keyPath_);
    if (mode_.Pos('c') > 0 && mode_.Pos('o') == 0) {
        if (exists) return -1;
    }
    // An existing key needs no write, so a value of a key that this user may
    // not change is refused at Close, with the store's text.
    if (!exists) root_->CreateKey(keyPath_);
    return 0;
}

int64_t MRegistryValueStream::Read(char* buffer, int64_t count) {
    if (!Reading() || count <= 0) return Reading() ? 0 : -1;
    const size_t taken = std::min(static_cast<size_t>(count), bytes_.size() - position_);
    bytes_.copy(buffer, taken, position_);
    position_ += taken;
    return static_cast<int64_t>(taken);
}

int64_t MRegistryValueStream::Write(const char* buffer, int64_t count) {
    if (Reading() || !root_ || count < 0) return -1;
    // Collected in blocks of one size and joined once at Close, so that no
    // byte is copied twice and the blocks come back from the heap each time.
    for (size_t done = 0; done < static_cast<size_t>(count);) {
        if (written_.empty() || written_.back().size() == kBlockSize) written_.emplace_back().reserve(kBlockSize);
        const size_t taken = std::min(static_cast<size_t>(count) - done, kBlockSize - written_.back().size());
        written_.back().append(buffer + done, taken);
        done += taken;
    }
    writtenLength_ += static_cast<size_t>(count);
    return count;
}

void MRegistryValueStream::Close() {
    Core::Guarded(kCloseCode, [&] {
        if (root_ && !Reading() && !KeyOnly()) {
            try {
                Store();
            } catch (...) {
                reset();
                throw;
            }
        }
        reset();
    });
}

void MRegistryValueStream::Store() {
    if (writtenLength_ < kTypeBytes)
        Core::Raise(kShortValueCode, "A registry value needs the four bytes of its type code: " + Where());
    const bool exists = root_->GetValue(keyPath_, valueName_).has_value();
    const bool create = mode_.Pos('c') > 0;
    const bool replace = mode_.Pos('o') > 0;
    if (!replace && create && exists) Core::Raise(kValueExistsCode, "Registry value exists already: " + Where());
    if (!replace && !create && !exists) Core::Raise(kValueMissingCode, "Registry value does not exist: " + Where());
    root_->SetValue(keyPath_, valueName_, FromByteForm(written_, writtenLength_));
}

void MRegistryValueStream::reset() {
    root_.reset();
    mode_ = Core::MString();
    typeSet_ = Core::MString();
    keyPath_.clear();
    valueName_.clear();
    bytes_.clear();
    bytes_.shrink_to_fit();
    position_ = 0;
    written_.clear();
    writtenLength_ = 0;
}

std::string MRegistryValueStream::Where() const {
    return root_->Name() + "\\" + keyPath_ + (valueName_.empty() ? "" : "\\" + valueName_);
}
