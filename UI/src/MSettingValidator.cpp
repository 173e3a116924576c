/*
 * Turns the text of a setting into one that can be stored, replacing bad input instead of
 * reporting it. Most rules depend only on the text and the validator's limits. The file name rule
 * also keeps state: SetDefaultName announces a rename, and the following Validate calls use it to
 * carry a name made from the old default over to the new one.
 */
#include "MSettingValidator.h"

#include "IO/ByteSize.h"
#include "IO/MSystemTime.h"
#include "Platform/System.h"


// Static, so a rename announced through one file name validator is seen by the others as well.
std::atomic<bool> MSettingValidatorFileName::renaming_{false};
std::atomic<uint32_t> MSettingValidatorFileName::lastRenameTick_{0};

namespace {

constexpr uint32_t kRenameWindowMs = 500;
const char kForbiddenInFileNames[] = "?\"/\\<>*|:\r\n\t\b";

// The parts of "year-month-day"; false when a "-" is missing.
bool SplitDate(const Core::MString& text, int64_t& year, int64_t& month, int64_t& day) {
    const int first = text.Pos('-');
    if (first == 0) return false;
    const Core::MString rest = text.Right(first);
    const int second = rest.Pos('-');
    if (second == 0) return false;
    year = text.Left(first).ToIntDef(-1);
    month = rest.Left(second).ToIntDef(-1);
    day = rest.Right(second).ToIntDef(-1);
    return true;
}

}  // namespace

Core::MString MSettingValidatorTime::Validate(Core::MString text) { return text; }

Core::MString MSettingValidatorDate::Validate(Core::MString text) {
    int64_t year = -1;
    int64_t month = -1;
    int64_t day = -1;
    const bool valid = SplitDate(text, year, month, day) && year >= 1000 && year <= 3000 && month >= 1 && month <= 12 &&
                       day >= 1 && day <= 31;
    // Anything that fails is replaced by today's local date, also an empty text.
    return valid ? text : Core::MSystemTime::CurrentLocal().DateString();
}

// Text that is no number counts as the minimum. With limits 1 and 10, "abc" gives 1 and "50" gives
// 10.
Core::MString MSettingValidatorNumericRange::Validate(Core::MString text) {
    int64_t number = text.ToIntDef(minimum_);
    if (number < minimum_) number = minimum_;
    if (number > maximum_) number = maximum_;
    return Core::MString(static_cast<long long>(number));
}

Core::MString MSettingValidatorFileName::Validate(Core::MString text) {
    extension_ = extension_.LowerCase();
    if (extension_.Length() == 0) extension_ = "none";
    if (text.Length() == 0) text = defaultName_;

    // A text holding the previous default name and a dot is taken as derived from it. During a
    // rename or shortly after, "old.avi" becomes the new default name with the current extension;
    // later it is kept as the user's own choice and the previous name is forgotten.
    if (previousDefaultName_.Length() > 0 && text.Pos(previousDefaultName_ + ".") > 0) {
        const uint32_t now = Core::Platform::TickCount();
        if (now < lastRenameTick_ + kRenameWindowMs || renaming_) text = defaultName_ + "." + extension_;
        if (renaming_) lastRenameTick_ = now;
        renaming_ = false;
        // Must compare with the old tick before the next line renews it. Each pass through this
        // block extends the window.
        if (now > lastRenameTick_ + kRenameWindowMs) previousDefaultName_ = "";
        lastRenameTick_ = now;
    }

    // With the extension "mp4", "clip.avi" becomes "clip.mp4", "clipmp4" (the dot was lost) also
    // "clip.mp4", and "clip" gets ".mp4" added. "*" leaves the ending as typed.
    if (!(extension_ == Core::MString("*"))) {
        const int dot = text.LastOf(".", text.Length());
        if (dot > 0)
            text = text.Left(dot) + "." + extension_;
        else if (text.Length() >= 3 && text.Right(text.Length() - 3) == extension_)
            text = text.Left(text.Length() - 2) + "." + extension_;
        else
            text += "." + extension_;
    }
    // Runs last so that the default name and the extension are stripped as well; trimming follows
    // because a removed character can lay bare a blank.
    for (const char* c = kForbiddenInFileNames; *c != '\0'; ++c) text = text.Replace(Core::MString(*c), Core::MString(""));
    return text.Trim();
}

void MSettingValidatorFileName::SetDefaultName(Core::MString name) {
    if (!(name == defaultName_)) {
        previousDefaultName_ = defaultName_;
        defaultName_ = name;
    }
    // Set even when the name is unchanged; the previous name is then kept.
    renaming_ = true;
}

void MSettingValidatorFileName::SetExt(Core::MString extension) { extension_ = extension; }

Core::MString MSettingValidatorSize::Validate(Core::MString text) {
    if (text == Core::MString("auto")) return text;
    // A text that s2b reads as 0 becomes "auto", so no size of zero is stored.
    return Core::s2b(text) == 0 ? Core::MString("auto") : text;
}
