// The files page's rules without a window: the page's kind, the details text
// and the state numbers.
#include "FilesRules.h"
#include "XFSNode.h"

#include <gtest/gtest.h>

using namespace SourcePicker;

// Either the flag or the text "Backup,Schedule" is enough for the restore page; the lower-case
// "backup" alone is not.
TEST(FilesRules, TheSecondPageOrHiddenBackupTabsMakeTheRestorePage) {
    EXPECT_EQ(PagePrefix("", false), "backup");
    EXPECT_EQ(PagePrefix("", true), "restore");
    EXPECT_EQ(PagePrefix("Backup,Schedule", false), "restore");
    EXPECT_EQ(PagePrefix("backup", false), "backup");
}

TEST(FilesRules, DetailsTextOfOneAndOfSeveralObjects) {
    const Core::MReference<XFSNode> documents(new XFSNode("Documents", NodeRef()));
    const Core::MReference<XFSNode> music(new XFSNode("Music", NodeRef()));
    EXPECT_EQ(DetailsText({}, false), "");
    EXPECT_EQ(DetailsText({NodeRef(documents)}, false), "<b>Documents</b><br>");
    // Entries are counted, not distinct nodes: Documents is passed twice, so two nodes give 3
    // items.
    EXPECT_EQ(DetailsText({NodeRef(documents), NodeRef(music), NodeRef(documents)}, false), "3 items selected");
}

TEST(FilesRules, StateNumbers) {
    // The whole text must be a number: "2a" gives 0, not 2, and so does the empty text, while a
    // minus sign is accepted.
    const std::pair<const char*, int> cases[] = {{"-1", -1}, {"3", 3}, {"", 0}, {"x", 0}, {"2a", 0}};
    for (const auto& [text, number] : cases) EXPECT_EQ(StateNumber(text), number) << text;
}
