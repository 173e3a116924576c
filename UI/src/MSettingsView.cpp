/*
 * Keeps a set of setting controls and the nodes of a settings tree in step. From node to control,
 * DoUpdate finds the control by binding or by name and sets its text; from control to node, Commit
 * or UseDefault reports to OnChange, which creates the node if needed, stores the value and
 * updates node and parent. OnChange alone adds to the two maps, in pairs. Texts pass through
 * ValidateText in both directions.
 */
#include "MSettingsView.h"

#include "Container/MListImplVector.h"
#include "IO/MPathString.h"
#include "IndexWalk.h"
#include "MainThreadCheck.h"
#include "Object/Exception.h"
#include "SettingTrace.h"

#include <cerrno>

MSettingsView::MSettingsView() {
    Core::Guarded(68651365, [&] {
        RequireMainThread(36877233);
        controls_ = Core::MReference<Core::IList<SettingControlRef>>(new Core::MListImplVector<SettingControlRef>);
    });
}

MSettingsView::~MSettingsView() {
    nodeOfControl_.clear();
    controlOfNode_.clear();
    controls_ = Core::MReference<Core::IList<SettingControlRef>>();
}

void MSettingsView::SetRoot(NodeRef root) {
    Core::Guarded(20689759, [&] {
        RequireMainThread(84061903);
        // The new root must be in place first: ValidateAll commits the controls, and OnChange adds
        // their nodes below GetRoot. With an invalid root the texts are still validated, but
        // nothing is stored.
        MViewImplDefault::SetRoot(root);
        ValidateAll();
    });
}

NodeListRef MSettingsView::GetSelected() {
    return Core::Guarded(75611249, [&] {
        RequireMainThread(95448919);
        // Settings have no selection, so callers get an empty list they can walk without a check.
        return NodeListRef(Core::MReference<Core::IList<NodeRef>>(new Core::MListImplVector<NodeRef>));
    });
}

void MSettingsView::Clear() {
    Core::Guarded(75276213, [&] {
        RequireMainThread(23020553);
        // A control with a default shows that default rather than an empty text, since SetValue
        // validates. No change is reported, so the nodes keep their values.
        IndexWalk(controls_, [](const SettingControlRef& control) { control->SetValue(""); });
        nodeOfControl_.clear();
        controlOfNode_.clear();
    });
}

void MSettingsView::DoSelect(NodeRef /*node*/) {
    Core::Guarded(41889919, [&] { RequireMainThread(42884635); });
}

// A pair made by OnChange wins over names. After that the node's own name is tried, then the name
// with its parent's: a node "Width" below "Video" finds the control "Video/Width". The result may
// be invalid; nothing is bound here.
SettingControlRef MSettingsView::ControlOf(const NodeRef& node) {
    const auto bound = controlOfNode_.find(node->GetId32());
    if (bound != controlOfNode_.end()) return bound->second;
    SettingControlRef control = controls_->Get(node->GetName());
    if (control.IsValid()) return control;
    const NodeRef parent = node->GetParent();
    if (!parent.IsValid()) return SettingControlRef();
    return controls_->Get(parent->GetName() + "/" + node->GetName());
}

void MSettingsView::DoUpdate(NodeRef node) {
    Core::Guarded(83686397, [&] {
        RequireMainThread(72577935);
        if (!node.IsValid()) Core::Raise(21264327, "null source");
        MViewImplDefault::DoUpdate(node);
        if (!GetRoot().IsValid()) return;
        const SettingControlRef control = ControlOf(node);
        // SetValue does not report a change, which keeps an update from running back into OnChange
        // and from there into another update.
        if (control.IsValid()) control->SetValue(node->GetValue());
    });
}

void MSettingsView::DoRemove(NodeRef node) {
    Core::Guarded(51495485, [&] {
        RequireMainThread(68015870);
        if (!node.IsValid()) Core::Raise(97724138, "null source");
        if (!GetRoot().IsValid()) return;
        // Only pairs made by OnChange count here; a control that merely shares the node's name
        // keeps its text.
        const auto bound = controlOfNode_.find(node->GetId32());
        if (bound != controlOfNode_.end() && bound->second.IsValid()) bound->second->SetValue("");
    });
}

void MSettingsView::OnChange(SettingControlRef sender) {
    Core::Guarded(97269673, [&] {
        RequireMainThread(84670918);
        if (!sender.IsValid()) Core::Raise(71144780, "null Sender");
        const NodeRef root = GetRoot();
        if (!root.IsValid()) return;
        NodeRef node;
        const auto known = nodeOfControl_.find(sender->GetId32());
        if (known != nodeOfControl_.end()) {
            node = known->second;
        } else {
            // The control's name is used as a path below the root, so it may hold several steps.
            node = root->AddNode(Core::MPathString(sender->GetName()), "");
            if (!node.IsValid()) Core::Raise(44688471, "AddNode failed");
            // Both directions are entered before the node is updated, so a DoUpdate that results
            // from it already finds this control.
            controlOfNode_[node->GetId32()] = sender;
            nodeOfControl_[sender->GetId32()] = node;
        }
        // GetValue returns the validated text, so the node never receives raw input from here.
        const Core::MString value = sender->GetValue();
        node->SetValue(value);
        Core::LOG(SettingTraceLine(node->GetName(), value));
        // The value is set before either update, so views that read the node then see the new one.
        node->Update(NodeRef());
        const NodeRef parent = node->GetParent();
        if (parent.IsValid()) parent->Update(NodeRef());
    });
}

void MSettingsView::UseDefaults() {
    Core::Guarded(95259086, [&] {
        RequireMainThread(71537496);
        // Every control reports its default as a change, so the nodes take the defaults too.
        IndexWalk(controls_, [](const SettingControlRef& control) { control->UseDefault(); });
    });
}

void MSettingsView::ValidateAll() {
    Core::Guarded(37578063, [&] {
        RequireMainThread(95413008);
        IndexWalk(controls_, [](const SettingControlRef& control) { control->Commit(); });
    });
}

DSettingControl::DSettingControl(Core::MReference<MSettingsView> view, Core::MReference<ISettingValidator> validator,
                                 Core::MString defaultValue)
    : view_(view), validator_(validator), default_(defaultValue) {}

// Validates the result only; the text in the control stays as typed until Commit.
Core::MString DSettingControl::GetValue() {
    return Core::Guarded(47963064, [&] { return ValidateText(GetText()); });
}

void DSettingControl::SetValue(Core::MString value) {
    Core::Guarded(67505243, [&] { SetText(ValidateText(value)); });
}

void DSettingControl::UseDefault() {
    Core::Guarded(38547769, [&] {
        // Checked before the text is touched, so a control without a view is left unchanged.
        if (!view_.IsValid()) Core::Raise(98356190, "null settingsview");
        SetText(ValidateText(default_));
        ReportChange();
    });
}

void DSettingControl::Commit() {
    Core::Guarded(31017467, [&] {
        if (!view_.IsValid()) Core::Raise(98356190, "null settingsview");
        // The corrected text is written back before the report, so the user sees the value that
        // OnChange reads and stores.
        SetText(ValidateText(GetText()));
        ReportChange();
    });
}

Core::MString DSettingControl::ValidateText(Core::MString text) {
    return Core::Guarded(12915248, [&] {
        // The default steps in before the validator runs, so it has to pass the same rules as
        // typed text.
        if (text.Length() == 0 && default_.Length() > 0) text = default_;
        return validator_.IsValid() ? validator_->Validate(text) : text;
    });
}

void DSettingControl::ReportChange() {
    Core::Guarded(72457117, [&] {
        if (!view_.IsValid()) Core::Raise(98356190, "null settingsview");
        view_->OnChange(SettingControlRef(GetReference()));
    });
}

// Cuts a remark in brackets off a value: in "128 (slow)" the bracket is at 5, which leaves "128 "
// and, trimmed, "128". A text that starts with the bracket becomes empty.
Core::MString TrimValue(Core::MString text) {
    const int bracket = text.Pos('(');
    if (bracket > 0) text = text.Left(bracket);
    return text.Trim();
}
