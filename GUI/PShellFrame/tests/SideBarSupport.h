// Helpers of the side bar's tests: a page object with commands, the registry
// delivery of pending names, and the task rows of a side bar.
#pragma once

#include "Container/MListImplVector.h"
#include "FileIcons.h"
#include "kit/ImageList.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "PageCommands.h"
#include "sidebar/SideBarForm.h"

#include <QCoreApplication>
#include <QLabel>

#include <string>
#include <vector>

namespace SideBarTest {

// A page object offering the commands named by words, noting each command run.
class FakePage : public ICommandable {
public:
    explicit FakePage(std::vector<std::string> words) : words_(std::move(words)) {}
    void Command(Core::MString name) override { run.emplace_back(name.view()); }
    Core::MReference<CommandList> GetCommands() override {
        Core::MReference<Core::IList<Core::MReference<MCommand>>> list(
            new Core::MListImplVector<Core::MReference<MCommand>>);
        QPixmap glyph(16, 16);
        glyph.fill(Qt::darkGreen);
        for (const std::string& word : words_)
            list->Add(Core::MReference<MCommand>(new MCommand(word.c_str(), ("Do " + word).c_str(), glyph)));
        return Core::MReference<CommandList>(list);
    }
    std::vector<std::string> run;

private:
    std::vector<std::string> words_;
};

// Delivers the registry's pending names (as the engine's timer does in the
// editor) and runs the work they queued for the main thread.
inline void Deliver() {
    Core::GetObjectRegistry()->SetString(Core::RegistryNames::kFlushUpdates, "1");
    QCoreApplication::processEvents();
}

// The side bar's task labels (named "<word>_<serial>"), top to bottom.
inline std::vector<QLabel*> TaskLabels(const TSideBar& bar) {
    std::vector<QLabel*> labels;
    for (QLabel* label : bar.Tasks->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (label->objectName().contains('_') && !label->objectName().startsWith("qt_") && label != bar.task_template && label != bar.task_icon_template)
            labels.push_back(label);
    return labels;
}

// The pictures beside the task labels: unnamed direct labels of Tasks.
inline int TaskIcons(const TSideBar& bar) {
    int count = 0;
    for (QLabel* label : bar.Tasks->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        count += label->objectName().isEmpty() && !label->pixmap().isNull();
    return count;
}

// An icon source for the folder browser, registered once per process.
class FakeIcons : public IFileIcons {
public:
    int AddIcon(const QImage& /*icon*/) override { return 0; }
    void AddImageList(Kit::ImageList* /*list*/) override {}
};

inline void RegisterIcons() {
    static const bool done = [] {
        Core::GetObjectRegistry()->Set(Core::RegistryNames::kSharedFileIcons,
                                       Core::MReference<Core::IObject>(Core::MReference<IFileIcons>(new FakeIcons)));
        return true;
    }();
    (void)done;
}

}  // namespace SideBarTest
