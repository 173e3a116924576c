// Setting validators: they turn the text of a setting control into the value
// that is shown and stored. A validator never fails on bad input; it
// corrects it (today's date, a bound of the range, the default file name,
// "auto"). Called by the setting controls, on the main thread.
#pragma once

#include "Object/IObject.h"
#include "String/MString.h"

#include <atomic>
#include <cstdint>

// One operation after those of Core::IObject.
class ISettingValidator : public Core::IObject {
public:
    // The corrected text.
    virtual Core::MString Validate(Core::MString text) = 0;
};

// Times pass unchanged.
class MSettingValidatorTime : public ISettingValidator {
public:
    MSettingValidatorTime() = default;
    Core::MString Validate(Core::MString text) override;
};

// "year-month-day" with a year of 1000 to 3000, a month of 1 to 12 and a day
// of 1 to 31 passes unchanged (not normalised); anything else becomes today's
// local date.
class MSettingValidatorDate : public ISettingValidator {
public:
    MSettingValidatorDate() = default;
    Core::MString Validate(Core::MString text) override;
};

// A whole number brought into minimum to maximum; a text that is no number
// counts as the minimum. The result is decimal text.
class MSettingValidatorNumericRange : public ISettingValidator {
public:
    MSettingValidatorNumericRange(int64_t minimum, int64_t maximum) : minimum_(minimum), maximum_(maximum) {}
    Core::MString Validate(Core::MString text) override;

private:
    int64_t minimum_;
    int64_t maximum_;
};

// A file name with the validator's extension (lower-cased; "none" for none,
// "*" keeps any), without the characters ? " / \ < > * | : CR LF TAB BS and
// blanks at the ends; an empty text becomes the default name. After the
// default name changed (the job was renamed), a name that still holds the
// old default name and a "." becomes the new default name, at the next
// validation and at every validation by any file-name validator within
// 500 ms of the last such step.
class MSettingValidatorFileName : public ISettingValidator {
public:
    MSettingValidatorFileName(Core::MString defaultName, Core::MString extension)
        : defaultName_(defaultName), extension_(extension) {}
    Core::MString Validate(Core::MString text) override;

    // A new default name; sets the renaming state of every file-name validator.
    void SetDefaultName(Core::MString name);
    void SetExt(Core::MString extension);

private:
    Core::MString defaultName_;
    Core::MString extension_;
    Core::MString previousDefaultName_{""};

    // Shared by every file-name validator of the process.
    static std::atomic<bool> renaming_;
    static std::atomic<uint32_t> lastRenameTick_;
};

// "auto" and every size text that reads as more than 0 bytes pass
// unchanged; a text that reads as 0 bytes becomes "auto".
class MSettingValidatorSize : public ISettingValidator {
public:
    MSettingValidatorSize() = default;
    Core::MString Validate(Core::MString text) override;
};
