// Shows or hides one form control by a condition on one named value of the
// job tree. A page adds the filter as a child view of its settings view,
// whose updates it hears on the main thread: when the node named by the
// value name is updated, the control is visible while the node's value meets
// the condition and hidden otherwise.
//
// Conditions compare texts exactly: "==" (or "="), "!=", "<" and ">" (byte
// order, so "10" sorts before "9"), "has" (the operand occurs in the value),
// "in" (the value is one of the operand's comma-separated items); any other
// operator never holds.
//
// A control shown again goes back to its place among its siblings by their
// "tag" property (kTagProperty; 0 or less: no place): in a box layout, after
// the last visible sibling with a smaller tag; without a layout, just below
// it. The filter has no tree of its own: SetRoot, Refresh and GetCurrent fail.
#pragma once

#include "ControlTag.h"
#include "MViewImplDefault.h"
#include "String/MString.h"

#include <QWidget>

class MSettingFilter : public MViewImplDefault {
public:
    // Stores the four; touches nothing. The filter does not own control.
    MSettingFilter(QWidget* control, Core::MString valueName, Core::MString op, Core::MString operand);

    // Raises "null source", "empty name" (a value name of blanks) and
    // "target is invalid" (no control, or one without a parent, to show).
    void Update(NodeRef node) override;

    // Whether value meets the condition op operand.
    static bool Holds(const Core::MString& value, const Core::MString& op, const Core::MString& operand);

private:
    // Puts the shown control after the last visible sibling of a smaller tag.
    void PlaceByTag(int tag);

    QWidget* control_;
    Core::MString valueName_;
    Core::MString op_;
    Core::MString operand_;
};
