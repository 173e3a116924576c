// The named objects and texts that the job document shares with the rest of
// the editor ("progress_handler", "backup/files", "backup/jobs/delete",
// "backup/current_job", "closing"). A process-wide table until the core
// object registry takes over; its operations mirror that registry's.
#pragma once

#include "Object/IObject.h"
#include "Object/MReference.h"
#include "String/MString.h"

namespace UiCommon {

class SharedRegistry {
public:
    // Registers object under name, replacing an earlier one; a null handle
    // takes the name out.
    static void Set(const Core::MString& name, Core::MReference<Core::IObject> object);
    // The object registered under name; a null handle when there is none.
    static Core::MReference<Core::IObject> Get(const Core::MString& name);
    static bool Exists(const Core::MString& name);
    // The text stored under name; the empty text when there is none.
    static Core::MString GetString(const Core::MString& name);
    // Stores text under name; the empty text takes the name out.
    static void SetString(const Core::MString& name, const Core::MString& text);
};

}  // namespace UiCommon
