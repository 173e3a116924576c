// The rescue record: the archive's password in its values entry "safe_p",
// packed and encrypted under a key made from the rescue password that the
// installation keeps in "config/general/rescue_password" (in its hash form).
// Someone who has forgotten a job's password types the rescue password at
// the prompt, and the record gives the archive's own password back.
//
// Neither operation ever shows a password or a key in a message.
#pragma once

#include "String/MString.h"

// The longest record text that RecoverFromRescueRecord opens, in bytes once
// decoded: archive passwords of up to 246 bytes.
inline constexpr int kMaxRescueRecordBytes = 270;

// The record for password under rescueSetting (the hash text of the rescue
// password): the upper-case hexadecimal text of the stored, unchecked,
// encrypted buffer of the password's bytes, under the key rescueSetting +
// the rescue suffix. Empty for an empty password and for a password too long
// to be recovered again (the record is never cut short).
Core::MString MakeRescueRecord(const Core::MString& password, const Core::MString& rescueSetting);

// The password that the current rescue record yields when candidate is taken
// for the rescue password (the key is Hash(candidate) + the suffix): noise
// for a wrong candidate, which the block's password check then refuses; the
// empty text when the record cannot be opened, which is logged as "bad enc p".
Core::MString RecoverFromRescueRecord(const Core::MString& candidate);

// The suffix of every rescue key: the setting, or "582" when it is empty.
Core::MString RescueSuffix();
