/*
 * Shows or hides one control depending on the value of one named setting. Update ignores nodes
 * with other names, lets Holds compare the value with the operand, and changes the control only
 * when its visibility differs from the result. A control that reappears with a positive tag is put
 * back among its siblings by PlaceByTag, which goes by ascending tags.
 */
#include "MSettingFilter.h"

#include "Object/Exception.h"
#include "Object/IObject.h"
#include "QtText.h"

#include <QBoxLayout>
#include <QVariant>

#include <cerrno>

namespace {

const Core::MString kComma(",");

}  // namespace

MSettingFilter::MSettingFilter(QWidget* control, Core::MString valueName, Core::MString op, Core::MString operand)
    : control_(control), valueName_(valueName), op_(op), operand_(operand) {}

bool MSettingFilter::Holds(const Core::MString& value, const Core::MString& op, const Core::MString& operand) {
    if (op == Core::MString("==") || op == Core::MString("=")) return value == operand;
    if (op == Core::MString("!=")) return !(value == operand);
    if (op == Core::MString("<")) return value < operand;
    if (op == Core::MString(">")) return value > operand;
    // Pos counts from 1 and gives 0 for no match, so a hit at the very start also counts.
    if (op == Core::MString("has")) return value.Pos(operand) > 0;
    // The commas around both sides make only whole list items match: ",b," is found in ",a,b,c,",
    // while "a" does not match the list "ab,c". Spaces count, so "b" is not in "a, b".
    if (op == Core::MString("in")) return (kComma + operand + kComma).Pos(kComma + value + kComma) > 0;
    // An unknown operator counts as not fulfilled, which makes Update hide the control.
    return false;
}

// The view's own Update is replaced: a filter has nothing to show itself.
void MSettingFilter::Update(NodeRef node) {
    if (!node.IsValid()) Core::Raise(26882010, "null source");
    // Trimmed before the length check, so a name made only of blanks is refused as empty too.
    valueName_ = valueName_.Trim();
    op_ = op_.Trim();
    operand_ = operand_.Trim();
    if (valueName_.Length() == 0) Core::Raise(49469148, "empty name");
    if (!(node->GetName() == valueName_)) return;
    const bool show = Holds(node->GetValue(), op_, operand_);
    // isHidden asks for the control's own flag; isVisible would also be false when just a parent
    // is hidden. A missing control is an error only when it should be shown.
    if (show && (control_ == nullptr || control_->isHidden())) {
        if (control_ == nullptr || control_->parentWidget() == nullptr)
            Core::Raise(66384923, "target is invalid");
        control_->setVisible(true);
        const int tag = TagOf(control_);
        if (tag > 0) PlaceByTag(tag);
        Core::LOG(FromQt(control_->objectName()) + "  " + Core::MString(control_->y()));
    } else if (!show && control_ != nullptr && !control_->isHidden()) {
        control_->setVisible(false);
    }
}

// The parent lays its controls out again right away (layout activation, not
// an event pass, so that no other event runs in the middle of a view's walk).
void MSettingFilter::PlaceByTag(int tag) {
    QWidget* parent = control_->parentWidget();
    auto* box = qobject_cast<QBoxLayout*>(parent->layout());
    const int at = box != nullptr ? box->indexOf(control_) : -1;
    if (at >= 0) {
        // Stretch and alignment belong to the layout's item, which removeWidget drops, so they are
        // read first and handed to insertWidget.
        const int stretch = box->stretch(at);
        const Qt::Alignment alignment = box->itemAt(at)->alignment();
        box->removeWidget(control_);
        // The place is counted without the control itself. With visible siblings tagged 10, 20 and
        // 40, a control tagged 30 goes to place 2; among equal tags it comes first. Hidden
        // siblings do not count.
        int place = 0;
        for (int i = 0; i < box->count(); ++i) {
            const QWidget* sibling = box->itemAt(i)->widget();
            if (sibling != nullptr && !sibling->isHidden() && TagOf(sibling) < tag) place = i + 1;
        }
        box->insertWidget(place, control_, stretch, alignment);
        box->activate();
        return;
    }
    // Without a box layout the order follows from y positions, so the layout must run first to
    // make them current.
    if (parent->layout() != nullptr) parent->layout()->activate();
    // Siblings at y 0 and 40 with lower tags put the control at 41; without such siblings it goes
    // to 0.
    int top = 0;
    for (const QObject* child : parent->children()) {
        const auto* sibling = qobject_cast<const QWidget*>(child);
        if (sibling == nullptr || sibling == control_ || sibling->isHidden() || TagOf(sibling) >= tag) continue;
        if (sibling->y() + 1 > top) top = sibling->y() + 1;
    }
    control_->move(control_->x(), top);
}
