// The editor's busy indicator, registered under "status_cursor" by the page
// that owns the source tree; listings switch it on while they run.
#pragma once

#include "Object/IObject.h"

class IStatusCursor : public Core::IObject {
public:
    ~IStatusCursor() override = default;
    virtual void SetBusy(bool busy) = 0;
};
