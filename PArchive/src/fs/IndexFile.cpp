/*
 * Turns the index tree and the values map into bytes and back. Index writing recurses through
 * WriteChildren into a PieceWriter; reading recurses through ReadChildren, which pulls from an
 * ExactReader. Both directions put a node's children directly after its own record, so no offsets
 * are stored and one misread length would shift everything behind it.
 */
#include "fs/IndexFile.h"

#include "Object/Exception.h"
#include "fs/ArchiveCodes.h"
#include "store/StoreFormat.h"

#include <memory>

using StoreFormat::GetLE32;
using StoreFormat::GetLE64;
using StoreFormat::PutLE32;
using StoreFormat::PutLE64;

namespace {

[[noreturn]] void RaiseBadIndexData() { Core::Raise(ArchiveCodes::kBadIndexData, "bad index data"); }

// Collects small records and hands them on in large pieces.
class PieceWriter {
public:
    explicit PieceWriter(const std::function<void(std::string_view)>& write) : write_(write) {}
    void Put(const void* bytes, size_t count) {
        // The size is tested after appending, so a piece can exceed kPiece: 65,530 pending bytes
        // and a 4,096-byte name go out as 69,626.
        pending_.append(static_cast<const char*>(bytes), count);
        if (pending_.size() >= kPiece) Flush();
    }
    // There is no flush on destruction; the last piece is written only if the owner calls this.
    void Flush() {
        if (!pending_.empty()) write_(pending_);
        pending_.clear();
    }

private:
    static constexpr size_t kPiece = 65536;
    const std::function<void(std::string_view)>& write_;
    std::string pending_;
};

// A node without children still writes a count of 0, which ends the recursion when reading. A root
// with one childless entry "a" takes 4 + 4 + 1 + 8 + 8 + 4 = 29 bytes.
void WriteChildren(const IndexNode& node, PieceWriter& out) {
    uint8_t count[4];
    PutLE32(count, uint32_t(node.children.size()));
    out.Put(count, sizeof count);
    for (const auto& [name, child] : node.children) {
        // Checked before any of this record is put, though earlier pieces may already have been
        // handed on.
        if (name.size() > size_t(kMaxIndexNameLength)) RaiseBadIndexData();
        uint8_t record[8];
        PutLE32(record, uint32_t(name.size()));
        out.Put(record, 4);
        out.Put(name.data(), name.size());
        PutLE64(record, child->size);
        out.Put(record, 8);
        PutLE64(record, child->position);
        out.Put(record, 8);
        WriteChildren(*child, out);
    }
}

// Reads exactly what is asked from a stream, through a buffer of its own.
class ExactReader {
public:
    // The buffer reads ahead, so the stream may end up beyond the last byte that Get delivered.
    explicit ExactReader(Core::IByteStream& in) : in_(in), buffer_(new char[kBuffer]) {}
    // Fills bytes with count bytes; false when the stream ends first.
    bool Get(void* bytes, size_t count) {
        char* to = static_cast<char*>(bytes);
        while (count > 0) {
            if (at_ == fill_) {
                at_ = 0;
                // A short read is fine, since the loop asks again; zero or a negative result
                // counts as the end of the stream.
                fill_ = size_t(std::max<int64_t>(0, in_.Read(buffer_.get(), kBuffer)));
                if (fill_ == 0) return false;
            }
            const size_t step = std::min(count, fill_ - at_);
            std::copy(buffer_.get() + at_, buffer_.get() + at_ + step, to);
            at_ += step;
            to += step;
            count -= step;
        }
        return true;
    }
    uint32_t Get32() {
        uint8_t bytes[4];
        if (!Get(bytes, sizeof bytes)) RaiseBadIndexData();
        return GetLE32(bytes);
    }
    uint64_t Get64() {
        uint8_t bytes[8];
        if (!Get(bytes, sizeof bytes)) RaiseBadIndexData();
        return GetLE64(bytes);
    }

private:
    static constexpr size_t kBuffer = 65536;
    Core::IByteStream& in_;
    std::unique_ptr<char[]> buffer_;
    size_t at_ = 0;
    size_t fill_ = 0;
};

// Every record takes bytes of the stream, so a count larger than the file
// ends at its end with "bad index data" rather than in a long loop.
void ReadChildren(ExactReader& in, IndexNode& parent, int depth) {
    // Bounds the recursion, and so the stack. A leaf also needs a call for its zero count, so a
    // chain of 1,023 nodes below the root passes and one of 1,024 fails.
    if (depth > kMaxIndexDepth) RaiseBadIndexData();
    const uint32_t count = in.Get32();
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t length = int32_t(in.Get32());
        // Checked before the resize, so a damaged length cannot ask for a huge allocation;
        // 0xFFFFFFFF arrives here as -1.
        if (length < 0 || length > kMaxIndexNameLength) RaiseBadIndexData();
        auto node = std::make_unique<IndexNode>();
        node->name.resize(size_t(length));
        if (!in.Get(node->name.data(), node->name.size())) RaiseBadIndexData();
        node->size = in.Get64();
        node->position = in.Get64();
        // The subtree is read even when the name turns out to be a duplicate, because its bytes
        // must be consumed to reach the next sibling.
        ReadChildren(in, *node, depth + 1);
        const std::string key = node->name;
        parent.children.emplace(key, std::move(node));
    }
}

}  // namespace

void WriteIndexFile(const IndexNode& root, const std::function<void(std::string_view)>& write) {
    PieceWriter out(write);
    WriteChildren(root, out);
    out.Flush();
}

void ReadIndexFile(Core::IByteStream& in, IndexNode& root) {
    ExactReader reader(in);
    ReadChildren(reader, root, 1);
}

std::string ValuesFileBytes(const ValuesMap& values) {
    std::string bytes(4, '\0');
    PutLE32(reinterpret_cast<uint8_t*>(bytes.data()), uint32_t(values.size()));
    for (const auto& [name, value] : values) {
        // A zero byte inside a text would end it early for the reader and shift all later pairs.
        if (name.view().find('\0') != std::string_view::npos || value.view().find('\0') != std::string_view::npos)
            Core::Raise(10405144, "bad values data");
        bytes.append(name.view());
        bytes.push_back('\0');
        bytes.append(value.view());
        bytes.push_back('\0');
        // The four count bytes are left out of the limit: the single pair "a", "b" counts as 4 of
        // the 8 bytes.
        if (bytes.size() - 4 > kMaxValuesBytes) Core::Raise(96731328, "Values file too large");
    }
    return bytes;
}

void ReadValuesFile(Core::IByteStream& in, ValuesMap& values) {
    ExactReader reader(in);
    uint8_t countBytes[4];
    // A stream shorter than the count leaves values as it was, without raising.
    if (!reader.Get(countBytes, sizeof countBytes)) return;
    const uint32_t count = GetLE32(countBytes);
    std::string pairs;
    char byte;
    while (pairs.size() < kMaxValuesBytes && reader.Get(&byte, 1)) pairs.push_back(byte);
    std::string_view rest(pairs);
    // Both the count and the bytes bound the loop. A count of 2 over the one pair "a", "b" finds
    // the name's end at 1 and the value's at 3, drops 4 bytes, then stops for want of a
    // terminator.
    for (uint32_t i = 0; i < count; ++i) {
        const size_t nameEnd = rest.find('\0');
        if (nameEnd == std::string_view::npos) break;
        const size_t valueEnd = rest.find('\0', nameEnd + 1);
        if (valueEnd == std::string_view::npos) break;
        values[Core::MString(rest.substr(0, nameEnd))] = Core::MString(rest.substr(nameEnd + 1, valueEnd - nameEnd - 1));
        rest.remove_prefix(valueEnd + 1);
    }
}
