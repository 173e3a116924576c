/*
 * Tests candidate passwords against a block's check value until one matches or the sources run
 * out. The prompts are looked up by name in the registry, and a refused candidate goes through the
 * rescue record before the next question is asked.
 */
#include "store/BlockPassword.h"

#include "ObjectRegistry/RegistryNames.h"
#include "fs/ArchiveRegistry.h"
#include "fs/RescueRecord.h"
#include "store/Digests.h"

#include <set>

namespace {

// What the prompt object registered under name answers for key; none when
// nothing is registered there.
std::optional<std::string> Ask(const char* name, const char* key) {
    Core::MReference<Core::IObject> prompt = ArchiveRegistry::Get(name);
    if (!prompt.IsValid()) return std::nullopt;
    return std::string(prompt->GetValue(key).view());
}

bool Matches(const std::string& password, uint32_t check) { return PasswordCheckValue(password) == check; }

}  // namespace

std::optional<std::string> FindBlockPassword(uint32_t check, const std::string& current) {
    if (Matches(current, check)) return current;
    std::optional<std::string> candidate = Ask(Core::RegistryNames::kRestorePwd2, "last");
    if (!candidate) return current.empty() ? std::nullopt : std::optional(current);
    std::set<std::string> answers;
    while (!candidate->empty()) {
        if (!Matches(*candidate, check))
            candidate = std::string(RecoverFromRescueRecord(Core::MString(std::string_view(*candidate))).view());
        // Recovery may yield an empty string, whose check value is 0; as check is not 0, it cannot
        // match and the prompt is asked next.
        if (Matches(*candidate, check)) return candidate;
        const std::optional<std::string> answer = Ask(Core::RegistryNames::kRestorePwd, "new");
        // candidate is by now what the rescue record yielded, not the password that was refused.
        if (!answer) return candidate->empty() ? std::nullopt : candidate;
        if (!answers.insert(*answer).second) return std::nullopt;
        candidate = answer;
    }
    return std::nullopt;
}
