/*
 * Recognises archive URLs, splits them into the archive file and the folder inside it, and
 * registers the answers to password prompts. The answers go into the object registry under two
 * names, so OfferPassword() has to run before an archive asks for its password.
 */
#include "ArchiveUrl.h"

#include "IO/ArchivePath.h"
#include "Object/Exception.h"
#include "Object/IObject.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"

#include <optional>

namespace Cwfs {

namespace {

// A password prompt that cannot ask anyone: it holds one password and gives
// up when asked for another.
class FixedPassword : public Core::IObject {
public:
    explicit FixedPassword(const std::string& password) : password_(password.c_str()) {}
    Core::MString GetValue(const Core::MString& key) override {
        // Only the key "last" gets the password; any other key gets an empty text.
        return key == Core::MString("last") ? password_ : Core::MString("");
    }

private:
    Core::MString password_;
};

}  // namespace

bool IsArchiveUrl(const Core::MURLString& url) { return url.GetType().LowerCase() == Core::MString("cwa"); }

ArchiveLocation LocateArchive(const Core::MURLString& url) {
    // Splits the path of the URL, without its scheme; an empty result means that no name in it is
    // an archive's.
    const std::optional<Core::ArchivePath> split = Core::SplitArchivePath(url.GetPath());
    if (!split) Core::Raise(40372918, std::string("No archive in: ") + url.c_str());
    return {split->archive, split->inner};
}

void OfferPassword(const std::string& password) {
    const Core::MReference<Core::IObjectRegistry> registry = Core::GetObjectRegistry();
    registry->Set(Core::RegistryNames::kRestorePwd2, Core::MReference<Core::IObject>(new FixedPassword(password)));
    registry->Set(Core::RegistryNames::kRestorePwd, Core::MReference<Core::IObject>(new FixedPassword("")));
}

}  // namespace Cwfs
