// Setting controls over a line edit and a combo box, as the pages' adapters
// make them, for the tests of the settings view.
#pragma once

#include "MSettingsView.h"
#include "QtViewSupport.h"

#include <QComboBox>
#include <QLineEdit>

namespace ViewTest {

inline QString Qt(const Core::MString& text) { return QString::fromUtf8(text.view().data(), text.Length()); }
inline Core::MString Text(const QString& text) { return Core::MString(text.toStdString().c_str()); }

class LineSetting : public DSettingControl {
public:
    LineSetting(const char* name, QLineEdit* edit, Core::MReference<MSettingsView> view,
                Core::MReference<ISettingValidator> validator, const char* defaultValue)
        : DSettingControl(view, validator, defaultValue), edit(edit) {
        SetName(name);
    }
    Core::MString GetText() override { return Text(edit->text()); }
    void SetText(Core::MString text) override { edit->setText(Qt(text)); }
    // The user typed text and left the field.
    void Type(const char* text) {
        edit->setText(text);
        ReportChange();
    }
    QLineEdit* edit;
};

// Shows the entry whose reduced caption is the value; reports the reduced
// caption of the chosen entry.
class ComboSetting : public DSettingControl {
public:
    ComboSetting(const char* name, QComboBox* combo, Core::MReference<MSettingsView> view, const char* defaultValue)
        : DSettingControl(view, Core::MReference<ISettingValidator>(), defaultValue), combo(combo) {
        SetName(name);
    }
    Core::MString GetText() override { return TrimValue(Text(combo->currentText())); }
    void SetText(Core::MString text) override {
        for (int i = 0; i < combo->count(); ++i)
            if (TrimValue(Text(combo->itemText(i))) == text) combo->setCurrentIndex(i);
    }
    // The user chose the entry at index.
    void Choose(int index) {
        combo->setCurrentIndex(index);
        ReportChange();
    }
    QComboBox* combo;
};

}  // namespace ViewTest
