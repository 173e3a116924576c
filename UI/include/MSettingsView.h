// Binding form controls to named values under one root node (in practice a
// node of the current job): the settings view puts a node's value into the
// control bound to it, and writes a control's value into its node, making the
// node under the root when it is missing.
//
// A setting control (ISettingControl) is named by the path, relative to the
// view's root, of the value it edits: "Type", or "Daily/Hour" one level down.
// Its adapter (DSettingControl) puts the default in place of an empty text,
// passes the text through its validator, and reports the user's changes to
// the view with OnChange. Main thread only, but for AddControl and TrimValue.
#pragma once

#include "Container/IList.h"
#include "IDomainObject.h"
#include "MSettingValidator.h"
#include "MViewImplDefault.h"
#include "Object/IObject.h"
#include "String/MString.h"

#include <map>

class MSettingsView;

// Operations after those of Core::IObject, in slot order: GetValue,
// SetValue, UseDefault, Commit, then ValidateText, GetText and SetText, which
// only the adapters use.
class ISettingControl : public Core::IObject {
public:
    using Core::IObject::GetValue;
    using Core::IObject::SetValue;

    // The shown text after validation.
    virtual Core::MString GetValue() = 0;
    // Shows the validated value; tells nobody.
    virtual void SetValue(Core::MString value) = 0;
    // Shows the validated default and reports it to the view.
    virtual void UseDefault() = 0;
    // Shows the validated form of the shown text and reports it to the view.
    virtual void Commit() = 0;
    // The default for an empty text (when there is one), then the validator's answer.
    virtual Core::MString ValidateText(Core::MString text) = 0;
    // The control's raw text.
    virtual Core::MString GetText() = 0;
    // Writes raw text into the control.
    virtual void SetText(Core::MString text) = 0;
};

using SettingControlRef = Core::MReference<ISettingControl>;

class MSettingsView : public MViewImplDefault {
public:
    // No root, no controls.
    MSettingsView();
    ~MSettingsView() override;

    // Registers a control; any thread, no checks.
    void AddControl(SettingControlRef control) { controls_->Add(control); }
    // Whether a control named name is registered.
    bool HasControl(const Core::MString& name) { return controls_->Get(name).IsValid(); }

    // The base SetRoot (which refreshes the controls from the tree), then
    // ValidateAll, which writes every control's validated value into the tree.
    void SetRoot(NodeRef root) override;
    // Always empty: a settings view has no selection.
    NodeListRef GetSelected() override;
    // Empties every control (a control with a default shows it) and forgets
    // which control writes which node.
    void Clear() override;
    void DoSelect(NodeRef node) override;
    // Shows node's value in its control: the one bound to the node, or the
    // one named like the node, or like its parent's name, "/" and its name.
    void DoUpdate(NodeRef node) override;
    // Empties the control bound to node.
    void DoRemove(NodeRef node) override;

    // Writes sender's value into its node (made on the first report), then
    // tells the node and its parent that they changed. Raises "null Sender"
    // and "AddNode failed"; without a root it writes nothing.
    void OnChange(SettingControlRef sender);
    // Every control shows and reports its default.
    void UseDefaults();
    // Every control validates, shows and reports its value.
    void ValidateAll();

private:
    SettingControlRef ControlOf(const NodeRef& node);

    Core::MReference<Core::IList<SettingControlRef>> controls_;
    std::map<int, SettingControlRef> controlOfNode_;  // by the node's id
    std::map<int, NodeRef> nodeOfControl_;            // by the control's id
};

// The common part of the setting-control adapters; an adapter adds the raw
// access to its control and calls ReportChange when the user changes it.
class DSettingControl : public ISettingControl {
public:
    // view may be null (then UseDefault and Commit fail), validator too.
    DSettingControl(Core::MReference<MSettingsView> view, Core::MReference<ISettingValidator> validator,
                    Core::MString defaultValue);

    Core::MString GetValue() override;
    void SetValue(Core::MString value) override;
    // Raise "null settingsview" without a view.
    void UseDefault() override;
    void Commit() override;
    Core::MString ValidateText(Core::MString text) override;

protected:
    // Tells the view that this control's value changed.
    void ReportChange();

private:
    Core::MReference<MSettingsView> view_;
    Core::MReference<ISettingValidator> validator_;
    Core::MString default_;
};

// A combo-box caption reduced to the value it stands for: the text before
// the first "(", without blanks at the ends. Any thread.
Core::MString TrimValue(Core::MString text);
