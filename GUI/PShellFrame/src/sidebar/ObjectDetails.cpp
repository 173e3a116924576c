/*
 * Shows one registry string in a panel. Attach adds the object to the registry's observers, Notify
 * picks out its one name, reads the text and hands it to the main thread, and Detach ends this.
 * The atomic flag observing_ links the three without a lock.
 */
#include "ObjectDetails.h"

#include "kit/RunOnMainThread.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "QtText.h"
#include "RegistryText.h"

MObjectDetails::MObjectDetails(const Core::MString& page, Kit::CollapsiblePanel* panel, Kit::RichLabel* text)
    : detailsName_(page + Core::RegistryNames::kDetailsStringSuffix), panel_(panel), text_(text) {}

void MObjectDetails::Attach() {
    Core::Guarded(38205716, [&] {
        // Set before AddObserver, whose first notices arrive at once and would be ignored while
        // this is false.
        observing_ = true;
        Core::GetObjectRegistry()->AddObserver(Core::MReference<Core::IRegistryObserver>(GetReference()));
    });
}

void MObjectDetails::Detach() {
    Core::Guarded(51468220, [&] {
        // The exchange lets one call alone remove the observer; a repeated Detach, or one without
        // Attach, does nothing.
        if (!observing_.exchange(false)) return;
        Core::GetObjectRegistry()->RemoveObserver(Core::MReference<Core::IRegistryObserver>(GetReference()));
    });
}

// A failure is logged here: it must not end the registry's delivery.
void MObjectDetails::Notify(Core::MString name) {
    Core::GuardedNoThrow(70843902, [&] {
        if (!observing_ || !(name == detailsName_)) return;
        const Core::MString value = RegistryText(name);
        const QString text = value.Length() == 0 ? QString(Core::RegistryNames::kNoDetails) : ToQt(value);
        // Weak copies for the lambda, which doesn't use this and so may outlive the object.
        const QPointer<Kit::CollapsiblePanel> panel = panel_;
        const QPointer<Kit::RichLabel> label = text_;
        Kit::RunOnMainThread(
            [panel, label, text] {
                if (panel.isNull() || label.isNull()) return;
                panel->SetCaption("Details");
                if (panel->isHidden()) panel->show();
                label->setText(text);
            },
            false);
    });
}
