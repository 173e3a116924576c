// The frame's progress sink: which action is current, the flags the status
// bar reads, and taking over from a plain handler.
#include "MProgressHandler.h"
#include "ObjectRegistry/IObjectRegistry.h"

#include <gtest/gtest.h>

namespace {

// Gives the frame's own class behind the interface, for the flags the status bar reads, or null
// for an action of another class. The pointer holds no reference, so the caller's must outlive it.
MProgressAction* Frame(const Core::MReference<Core::IProgressAction>& action) {
    return dynamic_cast<MProgressAction*>(action.GetObject());
}

TEST(ProgressHandler, TheOldestRunningActionIsCurrent) {
    Core::MReference<MProgressHandler> handler(new MProgressHandler);
    EXPECT_FALSE(handler->GetCurrentAction().IsValid());
    Core::MReference<Core::IProgressAction> first = handler->StartAction("Saving A");
    Core::MReference<Core::IProgressAction> second = handler->StartAction("Building Index");
    EXPECT_EQ(handler->GetCurrentAction()->GetName(), Core::MString("Saving A"));
    // Ending the oldest action makes the next one started current.
    handler->EndAction(first);
    EXPECT_EQ(handler->GetCurrentAction()->GetName(), Core::MString("Building Index"));
    handler->EndAction(first);  // not running: ignored
    // An action this handler never started is ignored too, and the second one keeps running.
    handler->EndAction(Core::MReference<Core::IProgressAction>(new Core::IProgressAction));
    handler->EndAction(second);
    EXPECT_FALSE(handler->GetCurrentAction().IsValid());
}

TEST(ProgressHandler, AnActionOffersAGaugeAndCancellingOnlyOnceItAsked) {
    Core::MReference<MProgressHandler> handler(new MProgressHandler);
    Core::MReference<Core::IProgressAction> action = handler->StartAction("Searching");
    MProgressAction* shown = Frame(action);
    EXPECT_FALSE(shown->HasProgress());
    EXPECT_FALSE(shown->IsCancellable());
    // Zero counts as reported progress: the gauge depends on SetProgress having been called, not
    // on the value.
    action->SetProgress(0);
    EXPECT_TRUE(shown->HasProgress());
    EXPECT_EQ(shown->GetProgress(), 0);
    // The answer is still no, but the question itself turns IsCancellable on, so the order of
    // these two checks matters.
    EXPECT_FALSE(action->IsCancelled());
    EXPECT_TRUE(shown->IsCancellable());
    shown->Cancel();
    EXPECT_TRUE(action->IsCancelled());
}

TEST(ProgressHandler, TheFrameTakesOverFromAPlainHandler) {
    // Fetched before Install, which puts the frame's handler in its place.
    Core::MReference<Core::IProgressHandler> plain = Core::GetProgressHandler();
    Core::MReference<MProgressHandler> frame = MProgressHandler::Install();
    EXPECT_TRUE(Core::GetProgressHandler() == Core::MReference<Core::IProgressHandler>(frame));
    // A second Install returns the handler already in place, so actions running in it aren't lost.
    EXPECT_TRUE(MProgressHandler::Install() == frame);
    plain->EndAction(plain->StartAction("x"));  // a plain handler still works
}

}  // namespace
