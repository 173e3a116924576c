// The hub between one tree of domain objects, which changes on any thread,
// and the views of one page, which change on the main thread only.
#pragma once

#include "IView.h"

// The operations of IView followed by DoUpdate.
class IViewHandler : public IView {
public:
    // Applies the queued changes to the views; main thread.
    virtual void DoUpdate() = 0;
};
