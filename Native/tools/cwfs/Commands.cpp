#include "Commands.h"

#include "OpenFileSystem.h"

#include "IO/CatalogWalk.h"
#include "IO/IFileSystem.h"
#include "Object/Exception.h"

#include <unistd.h>

#include <climits>
#include <vector>

namespace Cwfs {

namespace {

// The size of each piece that a copy moves.
constexpr int64_t kPiece = 65536;

std::string Text(const Core::MString& text) { return std::string(text.view()); }

// The entry's path below root ("" for root itself).
std::string RelativePath(const Core::MPathString& root, const Core::MPathString& path) {
    const std::string prefix = Text(root.Folder());
    const std::string full = Text(path);
    return full.compare(0, prefix.size(), prefix) == 0 ? full.substr(prefix.size()) : full;
}

Core::MPathString Join(const Core::MPathString& folder, const std::string& relative) {
    return Core::MPathString(folder.Folder() + Core::MString(relative.c_str()));
}

void CopyFile(Core::IFileSystem& from, const Core::MPathString& source, Core::IFileSystem& to,
              const Core::MPathString& target) {
    Core::MReference<Core::IByteStream> in = from.OpenStream(source, Core::MString("r"));
    Core::MReference<Core::IByteStream> out = to.OpenStream(target, Core::MString("cwo"));
    std::vector<char> buffer(kPiece);
    for (int64_t got; (got = in->Read(buffer.data(), kPiece)) > 0;) out->Write(buffer.data(), got);
    out->Close();
    in->Close();
}

void MakeFolder(Core::IFileSystem& fs, const Core::MPathString& folder) {
    fs.OpenStream(folder, Core::MString("dc"))->Close();
}

}  // namespace

Core::MURLString UrlOf(const std::string& argument) {
    if (argument.find("://") != std::string::npos || argument.starts_with("/")) return Core::MURLString(argument.c_str());
    char folder[PATH_MAX];
    const std::string base = ::getcwd(folder, sizeof folder) ? folder : "";
    return Core::MURLString((base + "/" + argument).c_str());
}

void Copy(const Core::MURLString& source, const Core::MURLString& target, bool recursive) {
    const Core::MPathString from = source.GetPath();
    const Core::MPathString into = Join(target.GetPath(), Text(from.File()));
    Core::MReference<Core::IFileSystem> reader = OpenFileSystem(source);
    Core::MReference<Core::IFileSystem> walker = OpenFileSystem(source);
    Core::MReference<Core::IFileSystem> writer = OpenFileSystem(target);
    if (!recursive) {
        CopyFile(*reader, from, *writer, into);
        return;
    }
    MakeFolder(*writer, into);
    Core::WalkFolder(*walker, from, [&](const Core::MPathString& path, const Core::MString& attributes) {
        const Core::MPathString copy = Join(into, RelativePath(from, path));
        if (attributes.Pos('d') > 0)
            MakeFolder(*writer, copy);
        else
            CopyFile(*reader, path, *writer, copy);
    });
}

void List(const Core::MURLString& url, bool recursive, std::ostream& out) {
    const Core::MPathString root = url.GetPath();
    Core::MReference<Core::IFileSystem> fs = OpenFileSystem(url);
    const auto line = [&](const std::string& name, const Core::MString& attributes) {
        out << name << (attributes.Pos('d') > 0 && !name.ends_with("/") ? "/" : "") << "\n";
    };
    if (fs->Open(root, Core::MString("")) != 0) {  // a file
        out << Text(root.File()) << "\n";
        return;
    }
    if (!recursive || root.Length() == 0) {
        for (bool more = fs->First(); more; more = fs->Next()) line(Text(fs->GetName()), fs->GetAttrib());
        return;
    }
    Core::WalkOpenFolder(*fs, [&](const Core::MPathString& path, const Core::MString& attributes) {
        line(RelativePath(root, path), attributes);
    });
}

void Print(const Core::MURLString& url, std::ostream& out) {
    Core::MReference<Core::IFileSystem> fs = OpenFileSystem(url);
    Core::MReference<Core::IByteStream> in = fs->OpenStream(url.GetPath(), Core::MString("r"));
    std::vector<char> buffer(kPiece);
    for (int64_t got; (got = in->Read(buffer.data(), kPiece)) > 0;) out.write(buffer.data(), got);
    in->Close();
}

void Remove(const Core::MURLString& url) { OpenFileSystem(url)->Delete(url.GetPath()); }

}  // namespace Cwfs
