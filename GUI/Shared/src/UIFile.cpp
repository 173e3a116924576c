// The file-tree node: construction, selection path and URL, columns and unloading.
#include "UIFile.h"

#include "NodeKind.h"
#include "UIFileDriveCaption.h"

#include "IO/ByteSize.h"
#include "Object/Exception.h"
#include "Object/ScopeLock.h"
#include "Platform/MountTable.h"

#include <vector>

namespace {

constexpr int kConstruct = 30992301;
// The constructor's caller code; the small setters lock under it too.
constexpr int kNodeLock = 97344727;
constexpr int kGetColumn = 57670851;
constexpr int kGetColumnLock = 18573077;
constexpr int kUnloadChildrenLock = 52792849;

const Core::MString kSearchMark(";0se;");
const Core::MString kFoundMark(";3f;");
const Core::MString kMailEnd("0;.msg");

bool EndsWith(const Core::MString& text, const Core::MString& tail) {
    return text.Length() >= tail.Length() && text.Right(text.Length() - tail.Length()) == tail;
}

// The text of a mail item name without the location of a search result.
Core::MString WithoutLocation(const Core::MString& name) {
    return name.Pos(kFoundMark) > 0 ? name.Left(kFoundMark) : name;
}

// The field (counted from 1) of a ";"-separated text; "" past the last one.
Core::MString Field(Core::MString text, int index) {
    for (int i = 1; i < index; ++i) {
        const int separator = text.Pos(';');
        if (separator == 0) return Core::MString("");
        text = text.Right(separator);
    }
    const int separator = text.Pos(';');
    return separator == 0 ? text : text.Left(separator);
}

const char* StateNumber(const Core::MString& state) {
    if (state == Core::MString("include_par")) return "2";
    if (state == Core::MString("include") || state == Core::MString("include_sub")) return "3";
    if (state == Core::MString("exclude_par")) return "5";
    if (state == Core::MString("exclude")) return "6";
    if (state == Core::MString("exclude_sub")) return "7";
    return "1";
}

}  // namespace

UIFile::UIFile(Core::MString name, NodeRef parent, UIFileSessionRef session)
    : MDomainObjectImplDefault(name, parent), session_(std::move(session)) {
    Core::Guarded(kConstruct, [&] {
        Core::ObjScopeLock lock(GetId32(), kNodeLock);
        // Only a drive's name holds a "/" (its mount point); a tree's URL
        // with nothing after "://" names none.
        if (name.Pos('/') > 0 && !EndsWith(name, Core::MString("://")))
            typeCaption_ = DriveCaption(name, Core::Platform::ReadMountTable());
        if (auto* parentFile = NodeAs<UIFile>(parent)) session_ = parentFile->GetSession();
    });
}

UIFile::~UIFile() {
    properties_.clear();
    session_ = UIFileSessionRef();
}

void UIFile::SetAltName(Core::MString name) {
    Core::ObjScopeLock lock(GetId32(), kNodeLock);
    altName_ = std::move(name);
}

void UIFile::SetProperty(const Core::MString& name, const Core::MString& value) {
    Core::ObjScopeLock lock(GetId32(), kNodeLock);
    properties_[name] = value;
}

Core::MString UIFile::GetProperty(const Core::MString& name) {
    Core::ObjScopeLock lock(GetId32(), kNodeLock);
    const auto found = properties_.find(name);
    return found == properties_.end() ? Core::MString("") : found->second;
}

NodeListRef UIFile::SelectionPath() { return GetPath(true, NodeRef()); }

Core::MString UIFile::GetURL() {
    // The names of the selection path, collected upwards without a list of
    // nodes: views ask this for every drawn node.
    std::vector<Core::MString> names{GetName()};
    for (NodeRef parent = GetParent(); NodeAs<UIFile>(parent) != nullptr; parent = parent->GetParent())
        names.push_back(parent->GetName());
    // The engine joins the levels of "Sources/include" by the same rule.
    Core::MString url("");
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (url.Length() > 2 && url[url.Length()] != '/') url += '/';
        url += *name;
    }
    return url;
}

Core::MString UIFile::GetColumn(Core::MString column) {
    return Core::Guarded(kGetColumn, [&]() -> Core::MString {
        Core::ObjScopeLock lock(GetId32(), kGetColumnLock);
        const Core::MString name = GetName();
        if (column == Core::MString("Name")) return NameColumn();
        if (column == Core::MString("InFolder")) {
            if (name.Pos(kFoundMark) == 0) return Core::MString("");
            return name.Right(kFoundMark).Replace(";5a;", "/").Replace(";7d;", ":");
        }
        if (column == Core::MString("From") || column == Core::MString("Sent")) {
            const Core::MString mail = WithoutLocation(name);
            const bool from = column == Core::MString("From");
            if (EndsWith(mail, kMailEnd)) return from ? Field(mail, 2) : Field(mail, 3).Replace('_', ':');
            return !from && mail.Pos(kMailEnd) > 0 ? mail : Core::MString("");
        }
        if (column == Core::MString("Type")) {
            if (typeCaption_.Length() > 0) return typeCaption_;
            return Core::MString(isFolder_ ? "Folder" : "File");
        }
        if (column == Core::MString("Size")) return Core::b2s(size_);
        if (column == Core::MString("Icon")) return IconColumn();
        if (column == Core::MString("StateIcon")) {
            if (name.Pos("://") > 0) return Core::MString("-1");
            return Core::MString(StateNumber(FileState()));
        }
        return GetProperty(column);
    });
}

Core::MString UIFile::NameColumn() {
    Core::MString shown = altName_.Length() > 0 ? altName_ : GetName();
    if (shown.Pos(kSearchMark) == 1) {
        // A saved search: its words up to ";e28;", then the folder it searched.
        const Core::MString rest = shown.Right(kSearchMark);
        const Core::MString words = rest.Left(Core::MString(";e28;")).Replace(";41;", "\\");
        const Core::MString folder =
            rest.Right(Core::MString(";e28;")).Left(Core::MString(";a15;")).Replace(";41;", "/").Replace(";81;", ":");
        shown = Core::MString("\"") + words + Core::MString("\" in ") + folder;
    }
    if (shown.Pos(kFoundMark) > 0) shown = shown.Left(kFoundMark);
    if (EndsWith(shown, kMailEnd)) {
        // The flag digit of a mail item stands three places before its last ".".
        const int dot = shown.LastOf(Core::MString("."), shown.Length());
        iconIndex_ = dot > 3 && shown[dot - 3] == '1' ? 24 : 25;
        typeCaption_ = Core::MString("Mail");
        shown = shown.Left(Core::MString(";"));
    }
    return shown;
}

Core::MString UIFile::IconColumn() {
    if (iconIndex_ > 0) return Core::MString(iconIndex_);
    // The side bar's search results and the searches below them.
    if (GetName() == Core::MString("search://")) return Core::MString("26");
    if (GetName().Pos(kSearchMark) == 1) return Core::MString("27");
    static const std::pair<const char*, const char*> kCaptionIcons[] = {
        {"Local Disk", "6"},    {"CD Drive", "7"},        {"Floppy Disk", "8"},
        {"Network Drive", "9"}, {"Removable Disk", "21"}, {"My Computer", "5"},
    };
    for (const auto& [caption, icon] : kCaptionIcons)
        if (typeCaption_ == Core::MString(caption)) return Core::MString(icon);
    if (isFolder_) return Core::MString(isHidden_ ? "3" : "1");
    return Core::MString(iconIndex_);
}

void UIFile::UnloadChildren() {
    Core::ObjScopeLock lock(GetId32(), kUnloadChildrenLock);
    if (SelectionPath()->Count() <= 1) return;
    MDomainObjectImplDefault::UnloadChildren();
    childrenLoaded_ = false;
    childrenLoadedFull_ = false;
}
