// Rewording a form through chained text pairs.
#include "StringTranslator.h"
#include "kit/CollapsiblePanel.h"
#include "kit/ObjectNames.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using Kit::MakeNamed;

// The pairs the job status page adds to turn backup wording into restore wording.
UiCommon::VCLStringTranslator RestoreWording() {
    // The longer pair must come first. With "Backup" first, "Backup Job" would already read
    // "Restore Job" when its own pair is tried, and the word Job would stay.
    UiCommon::VCLStringTranslator wording;
    wording.AddTranslation("Backup Job", "Restore");
    wording.AddTranslation("Backup", "Restore");
    return wording;
}

// A pair works on the text the pair before it left: "BackupBackup Job" becomes "BackupRestore"
// through the first and "RestoreRestore" through the second. Matching is by exact case.
TEST(StringTranslator, PairsChainInTheOrderTheyWereAdded) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Backup Job Settings", "Restore Settings"},
        {"Backup Folder", "Restore Folder"},
        {"BackupBackup Job", "RestoreRestore"},
        {"backup stays", "backup stays"},
        {"", ""},
    };
    const UiCommon::VCLStringTranslator wording = RestoreWording();
    for (const auto& c : cases) EXPECT_EQ(wording.Visit(c.text), Core::MString(c.expected)) << c.text;

    UiCommon::VCLStringTranslator growing;
    growing.AddTranslation("a", "ab");  // the inserted text is not searched again
    // Both occurrences are replaced in one pass that goes on behind the inserted text; searching
    // that text again would find its "a" without end.
    EXPECT_EQ(growing.Visit("a-a"), Core::MString("ab-ab"));
    EXPECT_EQ(UiCommon::VCLStringTranslator().Visit("Backup Job"), Core::MString("Backup Job"));
}

TEST(StringTranslator, RewordsEveryTextOfTheFormsNamedControls) {
    QWidget form;
    form.setObjectName("JobStatus");
    // The title holds the phrase twice, so replacing just the first occurrence would fail here.
    form.setWindowTitle("Backup Job Status,Backup Job Status");
    auto* label = MakeNamed<QLabel>("Title", "<b>Backup Job Settings</b>", &form);
    auto* button = MakeNamed<QPushButton>("Start", "Start Backup", &form);
    auto* box = MakeNamed<QGroupBox>("Frame", "Backup Folder", &form);
    auto* combo = MakeNamed<QComboBox>("Kind", &form);
    combo->addItems({"Full Backup", "Backup Job Copy", "None"});
    // The chosen entry is one that gets reworded, so refilling the combo box instead of changing
    // its items in place could show as a lost index.
    combo->setCurrentIndex(1);
    auto* list = MakeNamed<QTreeWidget>("Files", &form);
    list->setHeaderLabels({"Backup File", "Size"});
    auto* tabs = MakeNamed<QTabWidget>("Pages", &form);
    // The tab caption belongs to the tab widget, but it is reworded only if the page behind it has
    // an object name.
    tabs->addTab(MakeNamed<QWidget>("First"), "Backup Log");
    tabs->addTab(new QWidget, "Backup Unnamed");  // a page the form does not name
    auto* panel = MakeNamed<Kit::CollapsiblePanel>("Tasks", &form);
    panel->SetCaption("Backup Tasks");
    auto* inner = new QLabel("Backup inner", panel->Content());  // Qt's own, unnamed
    // Sits in the panel's content like the unnamed label beside it, so the name alone decides that
    // this one is reworded.
    auto* deep = MakeNamed<QLabel>("Deep", "Backup deep", panel->Content());

    RestoreWording().Translate(&form);
    EXPECT_EQ(form.windowTitle(), QString("Restore Status,Restore Status"));
    EXPECT_EQ(label->text(), QString("<b>Restore Settings</b>"));
    EXPECT_EQ(button->text(), QString("Start Restore"));
    EXPECT_EQ(box->title(), QString("Restore Folder"));
    EXPECT_EQ(combo->itemText(0), QString("Full Restore"));
    EXPECT_EQ(combo->itemText(1), QString("Restore Copy"));
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(list->headerItem()->text(0), QString("Restore File"));
    EXPECT_EQ(list->headerItem()->text(1), QString("Size"));
    EXPECT_EQ(tabs->tabText(0), QString("Restore Log"));
    EXPECT_EQ(tabs->tabText(1), QString("Backup Unnamed"));
    EXPECT_EQ(panel->Caption(), QString("Restore Tasks"));
    EXPECT_EQ(inner->text(), QString("Backup inner"));
    EXPECT_EQ(deep->text(), QString("Restore deep"));
}

TEST(StringTranslator, AnUnchangedTextIsNotWrittenBack) {
    QWidget form;
    form.setObjectName("Form");
    auto* same = MakeNamed<QLineEdit>("Same", "Nothing to change", &form);
    auto* changed = MakeNamed<QLineEdit>("Changed", "Backup", &form);
    same->setModified(true);  // writing the text would clear this
    // QLineEdit's setText clears the modified flag, so a cleared flag afterwards proves that this
    // text was written, and a kept one that the other was left alone.
    changed->setModified(true);
    RestoreWording().Translate(&form);
    EXPECT_TRUE(same->isModified());
    EXPECT_FALSE(changed->isModified());
    EXPECT_EQ(changed->text(), QString("Restore"));
}

}  // namespace
