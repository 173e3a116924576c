#include "PreferredDriverOption.h"

#include "OptionStore.h"

#include <vector>

std::optional<std::string> PreferredDriverOption() {
    // The first call asks for the size, which the value may outgrow before
    // the second: then it is asked again.
    for (int size = GetOption("cdw/preferred_driver", nullptr, 0); size > 0;) {
        std::vector<char> buffer(static_cast<size_t>(size));
        const int answer = GetOption("cdw/preferred_driver", buffer.data(), size);
        if (answer == 0) return std::string(buffer.data());
        size = answer;
    }
    return std::nullopt;  // the options library failed
}
