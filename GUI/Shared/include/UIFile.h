// The entry points of the selection trees into real file systems, as far as
// the offered source and target trees need them: a node over a URL with a
// display name and a table of named text properties. Listing folders and
// the include/exclude state belong to the job editor services.
#pragma once

#include "IO/MURLString.h"
#include "MDomainObjectImplDefault.h"
#include "Object/IObject.h"
#include "Object/MReference.h"
#include "String/MString.h"

#include <map>
#include <mutex>
#include <string>

// What the nodes of one selection tree share (file icons, the current job).
class UIFileSession : public Core::IObject {
public:
    ~UIFileSession() override = default;
};

using UIFileSessionRef = Core::MReference<UIFileSession>;

class UIFile : public MDomainObjectImplDefault {
public:
    // A node named by url's text, attached under parent, sharing session.
    UIFile(Core::MURLString url, NodeRef parent, UIFileSessionRef session);

    void SetAltName(Core::MString name);
    // Inserts or replaces the property name.
    void SetProperty(const Core::MString& name, const Core::MString& value);
    // The property name; "" when it is not set.
    Core::MString GetProperty(const Core::MString& name);
    // "Name": the display name, else the node's name; "Sort": the property
    // "Sort"; any other column "".
    Core::MString GetColumn(Core::MString column) override;
    UIFileSessionRef GetSession() const { return session_; }

private:
    UIFileSessionRef session_;
    std::mutex guard_;
    Core::MString altName_;
    std::map<std::string, Core::MString> properties_;
};
