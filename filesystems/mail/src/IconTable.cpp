#include "IconTable.h"

#include "FileIcons.h"
#include "IconPictures.h"

#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"

#include <array>
#include <atomic>

namespace Mail {

namespace {

// Per icon number its index + 1 in the icon source, so that 0 means not yet
// added whatever index the source answers.
std::array<std::atomic<int>, kIconCount> registered{};

// The icon source, or null while none is registered.
IFileIcons* IconSource(Core::MReference<Core::IObject>& holder) {
    const Core::MReference<Core::IObjectRegistry> registry = Core::GetObjectRegistry();
    if (!registry->Exists(Core::RegistryNames::kSharedFileIcons)) return nullptr;
    holder = registry->Get(Core::RegistryNames::kSharedFileIcons);
    return holder.IsValid() ? dynamic_cast<IFileIcons*>(holder.GetObject()) : nullptr;
}

}  // namespace

int IconIndex(int number) {
    if (number < 0 || number >= kIconCount) return -1;
    std::atomic<int>& slot = registered[static_cast<size_t>(number)];
    int known = slot.load();
    if (known != 0) return known - 1;
    Core::MReference<Core::IObject> holder;
    IFileIcons* source = IconSource(holder);
    const int index = source != nullptr ? source->AddRgbaIcon(IconPicture(number)) : -1;
    if (index < 0) return -1;
    // A thread that added the picture meanwhile keeps its index.
    return slot.compare_exchange_strong(known, index + 1) ? index : known - 1;
}

}  // namespace Mail
