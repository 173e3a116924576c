// Runs the side bar's search again whenever the source selection page
// refreshes its tree ("backup/files/search_refresh") while a job is current,
// so that the searches the job saves come back into the tree after a job is
// loaded. Notices may come on any thread; the search runs on the main thread,
// and not at all once the side bar is gone.
#pragma once

#include "ObjectRegistry/IRegistryObserver.h"

#include <QPointer>

#include <atomic>

class TSideBar;

class SelectJobEvent : public Core::IRegistryObserver {
public:
    explicit SelectJobEvent(TSideBar* sideBar) : sideBar_(sideBar) {}
    // Observes the registry from now on.
    void Attach();
    // Stops observing the registry.
    void Detach();

    void Notify(Core::MString name) override;

private:
    QPointer<TSideBar> sideBar_;
    std::atomic<bool> observing_{false};
};
