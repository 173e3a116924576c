// The "Details" panel of a side bar: the HTML a page publishes as the
// registry string "<page>/details_string" ("N/A" when it is empty). The text
// is the page's own HTML and is shown as it is.
//
// Notices come on any thread; the panel and its label change on the main
// thread and are held weakly.
#pragma once

#include "kit/CollapsiblePanel.h"
#include "kit/RichLabel.h"
#include "ObjectRegistry/IRegistryObserver.h"
#include "String/MString.h"

#include <QPointer>

#include <atomic>

class MObjectDetails : public Core::IRegistryObserver {
public:
    MObjectDetails(const Core::MString& page, Kit::CollapsiblePanel* panel, Kit::RichLabel* text);
    // Observes the registry from now on (it is told every name at once).
    void Attach();
    // Stops observing the registry.
    void Detach();

    void Notify(Core::MString name) override;

private:
    const Core::MString detailsName_;  // the one name heard, made once
    const QPointer<Kit::CollapsiblePanel> panel_;
    const QPointer<Kit::RichLabel> text_;
    std::atomic<bool> observing_{false};
};
