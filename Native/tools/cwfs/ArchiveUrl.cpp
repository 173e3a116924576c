#include "ArchiveUrl.h"

#include "Object/Exception.h"
#include "Object/IObject.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"

#include <string_view>

namespace Cwfs {

namespace {

// A password prompt that cannot ask anyone: it holds one password and gives
// up when asked for another.
class FixedPassword : public Core::IObject {
public:
    explicit FixedPassword(const std::string& password) : password_(password.c_str()) {}
    Core::MString GetValue(const Core::MString& key) override {
        return key == Core::MString("last") ? password_ : Core::MString("");
    }

private:
    Core::MString password_;
};

bool IsArchiveName(std::string_view name) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    const size_t n = name.size();
    return n > 4 && name[n - 4] == '.' && lower(name[n - 3]) == 'c' && lower(name[n - 2]) == 'w';
}

}  // namespace

bool IsArchiveUrl(const Core::MURLString& url) { return url.GetType().LowerCase() == Core::MString("cwa"); }

ArchiveLocation LocateArchive(const Core::MURLString& url) {
    const Core::MPathString path = url.GetPath();
    const std::string_view text = path.view();
    for (size_t end = text.find('/', 1); ; end = text.find('/', end + 1)) {
        const std::string_view head = text.substr(0, end);
        if (IsArchiveName(head.substr(head.rfind('/') + 1))) {
            const std::string_view rest = end == std::string_view::npos ? "" : text.substr(end + 1);
            return {Core::MPathString(Core::MString(head)), Core::MPathString(Core::MString(rest))};
        }
        if (end == std::string_view::npos) break;
    }
    Core::Raise(40372918, std::string("No archive in: ") + url.c_str());
}

void OfferPassword(const std::string& password) {
    const Core::MReference<Core::IObjectRegistry> registry = Core::GetObjectRegistry();
    registry->Set(Core::RegistryNames::kRestorePwd2, Core::MReference<Core::IObject>(new FixedPassword(password)));
    registry->Set(Core::RegistryNames::kRestorePwd, Core::MReference<Core::IObject>(new FixedPassword("")));
}

}  // namespace Cwfs
