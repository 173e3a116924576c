#include "UIFile.h"

#include "Object/Exception.h"

namespace {
constexpr int kConstruct = 17392046;
constexpr int kGetColumn = 27804173;
}  // namespace

UIFile::UIFile(Core::MURLString url, NodeRef parent, UIFileSessionRef session)
    : MDomainObjectImplDefault(url, parent), session_(session) {
    Core::Guarded(kConstruct, [] {});
}

void UIFile::SetAltName(Core::MString name) {
    std::lock_guard lock(guard_);
    altName_ = name;
}

void UIFile::SetProperty(const Core::MString& name, const Core::MString& value) {
    std::lock_guard lock(guard_);
    properties_[std::string(name.view())] = value;
}

Core::MString UIFile::GetProperty(const Core::MString& name) {
    std::lock_guard lock(guard_);
    auto found = properties_.find(std::string(name.view()));
    return found == properties_.end() ? Core::MString("") : found->second;
}

Core::MString UIFile::GetColumn(Core::MString column) {
    return Core::Guarded(kGetColumn, [&]() -> Core::MString {
        if (column == Core::MString("Name")) {
            std::lock_guard lock(guard_);
            return altName_.Length() > 0 ? altName_ : GetName();
        }
        if (column == Core::MString("Sort")) return GetProperty("Sort");
        return Core::MString("");
    });
}
