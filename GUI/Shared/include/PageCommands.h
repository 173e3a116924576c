// The commands a page of the editor offers to the main window: the side bar
// lists them as tasks, the menu and other pages call them by their word.
//
// A page object files itself under its page path ("backup/jobs") and is
// reached as an ICommandable through the object registry. GetCommands builds
// a new list on every call, in the order the tasks are shown; Command runs the
// command whose word equals name exactly (case counts) and ignores any other.
// Failures follow the system's error convention. Callers are on the main
// thread.
#pragma once

#include "Container/IList.h"
#include "Object/IObject.h"
#include "Object/MReference.h"
#include "String/MString.h"

#include <QPixmap>

// One command's description. Virtual operations after IObject's: GetCaption,
// GetGlyph.
class ICommand : public Core::IObject {
public:
    // The text shown to the user.
    virtual Core::MString GetCaption() = 0;
    // The picture beside it (may be null); a value, so a list kept after its
    // page's form is gone still holds a valid picture.
    virtual QPixmap GetGlyph() = 0;
};

// The only kind of command: its word is its object name.
class MCommand : public ICommand {
public:
    MCommand(const Core::MString& name, const Core::MString& caption, const QPixmap& glyph)
        : caption_(caption), glyph_(glyph) {
        SetName(name);
    }
    Core::MString GetCaption() override { return caption_; }
    QPixmap GetGlyph() override { return glyph_; }

private:
    const Core::MString caption_;
    const QPixmap glyph_;
};

using CommandList = Core::IConstList<Core::MReference<MCommand>>;

// A page object that takes commands. Virtual operations after IObject's:
// Command, GetCommands.
class ICommandable : public virtual Core::IObject {
public:
    virtual void Command(Core::MString name) = 0;
    virtual Core::MReference<CommandList> GetCommands() = 0;
};
