// The page command protocol over a page with one command.
#include "Container/MListImplVector.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "PageCommands.h"

#include <QImage>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Stands in for a form that offers one command, counting how often its word arrives. GetCommands
// builds a new list and a new command on each call, so callers recognise a command by its word and
// not by object identity. The glyph is held by pointer so that a case can destroy it while a
// command made from it is still in use.
class SavingPage : public ICommandable {
public:
    int saves = 0;
    std::unique_ptr<QPixmap> glyph = std::make_unique<QPixmap>(16, 16);
    void Command(Core::MString name) override {
        if (name == Core::MString("save")) ++saves;
    }
    Core::MReference<CommandList> GetCommands() override {
        Core::MReference<Core::IList<Core::MReference<MCommand>>> list(
            new Core::MListImplVector<Core::MReference<MCommand>>);
        list->Add(Core::MReference<MCommand>(new MCommand("save", "Save Changes", *glyph)));
        return Core::MReference<CommandList>(list);
    }
};

TEST(PageCommands, AListOfOneCommandCarriesItsWordCaptionAndGlyph) {
    Core::MReference<SavingPage> page(new SavingPage);
    Core::MReference<CommandList> first = page->GetCommands();
    Core::MReference<CommandList> second = page->GetCommands();
    EXPECT_FALSE(first == second);
    ASSERT_EQ(first->Count(), 1);
    EXPECT_EQ(first->Get(0)->GetName(), Core::MString("save"));
    EXPECT_EQ(first->Get(0)->GetCaption(), Core::MString("Save Changes"));
    EXPECT_EQ(first->Get(0)->GetName(), second->Get(0)->GetName());
    page->glyph.reset();  // the form's picture is gone; the command keeps its own
    EXPECT_EQ(first->Get(0)->GetGlyph().size(), QSize(16, 16));
}

TEST(PageCommands, OnlyTheExactWordRunsThroughTheRegistry) {
    Core::MReference<SavingPage> page(new SavingPage);
    Core::IObjectRegistry::GetInstance()->Set("test/page", Core::MReference<Core::IObject>(page));
    // The registry hands back a plain object, and the conversion to ICommandable is all a caller
    // needs to send a word.
    Core::MReference<ICommandable> found(Core::IObjectRegistry::GetInstance()->Get("test/page"));
    // The comparison is exact, so of these two calls only the second raises the count.
    found->Command("Save");
    found->Command("save");
    EXPECT_EQ(page->saves, 1);
    // Puts an empty reference in place of the page, so the registry does not hold it beyond this
    // case.
    Core::IObjectRegistry::GetInstance()->Set("test/page", Core::MReference<Core::IObject>());
}

}  // namespace
