#include "PreferredDriverOption.h"

#include "IO/MPathString.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"

std::optional<std::string> PreferredDriverOption() {
    try {
        Core::MString value =
            Core::GetObjectRegistry()->GetString(Core::MString(Core::ConfigKeys::kConfigPrefix) + Core::ConfigKeys::kCdwPreferredDriver);
        if (value.view().find('%') != std::string_view::npos) value = Core::MPathString(value).EvalEnv();
        return std::string(value.view());
    } catch (...) {
        return std::nullopt;  // no registry, or another kind of object under the name
    }
}
