// A file system of the tests' own, scheme "entryfs": every folder lists the
// same entries, each with the attribute letters, size and named values a
// test gave it, so that a listing meets values no local folder has.
//   Command("add", "name\tletters\tsize\tkey=value\t..."): appends an entry.
//   Command("reset", ""): forgets every entry.
#include "IO/IFileSystem.h"
#include "Plugin/MPlugin.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The first three members follow the order of the fields in an "add" argument; the remaining
// fields go into values.
struct Entry {
    std::string name;
    std::string letters;
    int64_t size = 0;
    std::map<std::string, std::string> values;
};

// Guards store, which all file system objects of the process share. Each object's own copy and
// cursor are used without it.
std::mutex storeGuard;
std::vector<Entry> store;

// Splits text at its tabs and keeps empty fields: "a\t\tb" gives "a", "" and "b", and an empty
// text gives one empty field.
std::vector<std::string> Fields(const std::string& text) {
    std::vector<std::string> fields;
    for (size_t start = 0;;) {
        const size_t tab = text.find('\t', start);
        // Without a further tab the count is far larger than the rest of the text, and substr cuts
        // it off at the end.
        fields.push_back(text.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

class MFileSystemEntries : public Core::IFileSystem {
public:
    int Open(const Core::MPathString& folder, const Core::MString& /*mode*/) override {
        folder_ = folder;
        // The listing walks a copy, so an "add" or "reset" during it shows at the next Open and
        // cannot shift the cursor's entry.
        const std::lock_guard lock(storeGuard);
        entries_ = store;
        // Before the first entry, so a Next without First moves to index 0.
        current_ = -1;
        return 0;
    }
    void Close() override { current_ = -1; }
    bool First() override {
        current_ = 0;
        return current_ < static_cast<int>(entries_.size());
    }
    bool Next() override { return ++current_ < static_cast<int>(entries_.size()); }
    Core::MString GetName() override { return Core::MString(At().name.c_str()); }
    Core::MPathString GetPath() override { return folder_; }
    bool Exists(const Core::MPathString& /*path*/) override { return false; }
    int64_t GetSize() override { return At().size; }
    void GetTimes(Core::MFileTime&, Core::MFileTime&, Core::MFileTime&) override {}
    Core::MString GetAttrib() override { return Core::MString(At().letters.c_str()); }
    Core::MReference<Core::IByteStream> OpenStream(const Core::MPathString&, const Core::MString&) override {
        Core::Raise(Core::kNotImplementedCode, "Not implemented");
    }
    int Delete(const Core::MPathString&) override { return 1; }
    // Unlike GetName, GetSize and GetAttrib, this answers "" when the cursor is on no entry. An
    // unknown key also gives "", so a caller cannot tell it from an empty value.
    Core::MString GetValue(const Core::MString& key) override {
        if (current_ < 0 || current_ >= static_cast<int>(entries_.size())) return Core::MString("");
        const auto found = At().values.find(std::string(key.view()));
        return Core::MString(found == At().values.end() ? "" : found->second.c_str());
    }
    Core::MString Command(const Core::MString& command, const Core::MString& argument) override {
        const std::lock_guard lock(storeGuard);
        if (command == Core::MString("reset")) store.clear();
        if (command == Core::MString("add")) {
            const std::vector<std::string> fields = Fields(std::string(argument.view()));
            // Fewer than three fields, or a size that is not a number, throws here, before store
            // is changed.
            Entry entry{fields.at(0), fields.at(1), std::stoll(fields.at(2)), {}};
            for (size_t i = 3; i < fields.size(); ++i) {
                // The first "=" divides key from value, so "k=a=b" stores "a=b" under "k". A
                // repeated key keeps its last value.
                const size_t equals = fields[i].find('=');
                entry.values[fields[i].substr(0, equals)] = fields[i].substr(equals + 1);
            }
            store.push_back(std::move(entry));
        }
        return Core::MString("");
    }

private:
    // The cast turns -1 into a huge index, so at() throws before First and past the end instead of
    // reading outside the vector.
    const Entry& At() const { return entries_.at(static_cast<size_t>(current_)); }

    Core::MPathString folder_{""};
    std::vector<Entry> entries_;
    int current_ = -1;
};

}  // namespace

extern "C" void CreatePluginFunc(Core::IPlugin** plugin) {
    *plugin = new Core::MPlugin<Core::IFileSystem, MFileSystemEntries, 73810264>("entryfs");
}
