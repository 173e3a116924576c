// The shared restore password: its keys, both registry names, and prompts that
// never wait without a display.
#include "JobTestSupport.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "PwdDlgForm.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Whether the registry was there before this program's own start-up code ran
// (so loading uicommon made it), and what this hook saw when it was made.
bool madeByLoading = true;
bool passwordFiledWhenMade = false;
const int laterHook = Core::WhenObjectRegistryMade([](const Core::MReference<Core::IObjectRegistry>& registry) {
    madeByLoading = false;
    passwordFiledWhenMade = registry->Exists("restore_pwd") && registry->Exists("restore_pwd2");
});

TEST(RestorePwdRegistration, LoadingTheLibraryMakesNoRegistryAndFilesBothNamesOnceItIsMade) {
    EXPECT_NE(laterHook, 0);  // 0 would mean the registry existed already and the hook ran at once
    EXPECT_FALSE(madeByLoading);
    EXPECT_TRUE(passwordFiledWhenMade);
}

Core::MReference<Core::IObject> Named(const char* name) { return Core::IObjectRegistry::GetInstance()->Get(name); }

class RestorePwdTest : public ::testing::Test {
protected:
    void SetUp() override { pwd->SetValue("reset", ""); }
    void TearDown() override { pwd->SetValue("reset", ""); }
    Core::MReference<Core::IObject> pwd = Named("restore_pwd");
};

TEST_F(RestorePwdTest, BothNamesHoldTheOneObjectFiledWhenTheRegistryWasMade) {
    EXPECT_TRUE(Named("restore_pwd") == Named("restore_pwd2"));
    Named("restore_pwd2")->SetValue("password", "s3cret");
    EXPECT_EQ(Named("restore_pwd")->GetValue("old"), Core::MString("s3cret"));
}

TEST_F(RestorePwdTest, KeysActAsTheProtocolSays) {
    EXPECT_EQ(pwd->GetValue("old"), Core::MString(""));  // never asks
    pwd->SetValue("password", "abc");
    EXPECT_EQ(pwd->GetValue("last"), Core::MString("abc"));  // held: no prompt
    EXPECT_EQ(pwd->GetValue("Old"), Core::MString("abc"));   // keys are exact: "Old" is any other key
    pwd->SetValue("Password", "ignored");
    pwd->SetValue("unknown", "ignored");
    EXPECT_EQ(pwd->GetValue("old"), Core::MString("abc"));
    pwd->SetValue("reset", "");
    EXPECT_EQ(pwd->GetValue("old"), Core::MString(""));
}

TEST_F(RestorePwdTest, APromptWithoutADisplayAnswersEmptyAndLogsNoPassword) {
    pwd->SetValue("password", "topsecret");
    const std::string before = JobTest::ErrorLog();
    EXPECT_EQ(pwd->GetValue("new"), Core::MString(""));  // always asks; the answer replaces it
    EXPECT_EQ(pwd->GetValue("old"), Core::MString(""));
    EXPECT_EQ(pwd->GetValue("last"), Core::MString(""));  // empty: asks again
    const std::string log = JobTest::ErrorLog();
    EXPECT_GT(log.size(), before.size());
    EXPECT_EQ(log.find("topsecret"), std::string::npos);
}

TEST_F(RestorePwdTest, AWorkersPromptRunsOnTheMainThread) {
    std::atomic<bool> done{false};
    Core::MString answer("unset");
    std::thread worker([&] {
        answer = pwd->GetValue("last");
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(answer, Core::MString(""));
}

TEST(PwdDlg, KeepsItsSizeCaptionAndFields) {
    TPwdDlg dialog;
    EXPECT_EQ(dialog.size(), QSize(285, 147));
    EXPECT_EQ(dialog.windowTitle(), QString("Password Required"));
    EXPECT_EQ(dialog.pwd->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.Label1->text(), QString("Password:"));
    dialog.pwd->setText("typed");
    dialog.cancelClick();
    EXPECT_EQ(dialog.pwd->text(), QString(""));
}

}  // namespace
