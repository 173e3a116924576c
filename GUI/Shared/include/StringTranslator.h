// Rewording a form: every text of the form's named controls (captions, the
// texts of labels, buttons and edits, the items of combo boxes, the column
// headers of lists and the texts of tabs) has pairs of text fragments
// replaced, as the job status page turns its backup wording into restore
// wording:
//
//     UiCommon::VCLStringTranslator wording;
//     wording.AddTranslation("Backup Job", "Restore");
//     wording.AddTranslation("Backup", "Restore");
//     wording.Translate(form);  // "Backup Job Settings" reads "Restore Settings"
//
// Main thread only, like the widgets it changes.
#pragma once

#include "String/MString.h"

#include <vector>

class QObject;

namespace UiCommon {

class VCLStringTranslator {
public:
    struct TranslationPair {
        Core::MString from;
        Core::MString to;
    };

    VCLStringTranslator() = default;
    virtual ~VCLStringTranslator() = default;

    // Appends a pair; pairs apply in the order they were added.
    void AddTranslation(const Core::MString& from, const Core::MString& to);

    // Rewords root and every named control below it, depth first in the
    // order they were made. A text that the pairs leave as it is is not
    // written back.
    void Translate(QObject* root) const;

    // text with each pair applied in turn: every occurrence of its from, left
    // to right, replaced by its to, without searching the inserted text
    // again. So the pairs chain: a later pair sees what the earlier ones made.
    virtual Core::MString Visit(const Core::MString& text) const;

private:
    void EnumComponents(QObject* component) const;
    void EnumStrings(QObject* component) const;

    std::vector<TranslationPair> pairs_;
};

}  // namespace UiCommon
