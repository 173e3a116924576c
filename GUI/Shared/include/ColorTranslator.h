// Forms recoloured from the colour table that the user may edit: the file
// "colors.ini" in the program folder. Every form of the editor calls
// TranslateColors on itself in its constructor, before it is docked.
//
// The table holds lines "key = value" ("//" starts a comment). A key is the
// path of a control: the names of the control and of the controls above it up
// to the form, outermost first, joined by "/" (say
// ScheduleView/Rule/PRule/PType), optionally followed by "/" and a property
// word such as FillColor or TabColor. A value is "red,green,blue", a number
// with "0x" that is the colour value itself, or the name of another key. A key
// missing from the table falls back to the keys of the controls above, up to
// the form's name; every lookup notes the keys it tried and the colour it
// found, and when a file "colors_r.ini" exists in the program folder, that
// list is written into it at the end, so a user can see which keys there are.
//
// Only the controls a form names count: Qt's own inner widgets (no name, or
// one beginning with "qt_") add no level to a path and are not recoloured.
// Forms are recoloured on the main thread; the table keeps a lock of its own,
// so that its list may be written from whichever thread ends the program.
#pragma once

#include "String/MString.h"

#include <QColor>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

class QObject;
class QWidget;

namespace UiCommon {

// A colour as the table holds it: red + 256 * green + 65536 * blue.
using TColor = std::int32_t;
TColor ToTColor(QColor colour);
// The colour of value's three low bytes.
QColor ToQColor(TColor value);

class VCLColorTranslator {
public:
    VCLColorTranslator() = default;
    virtual ~VCLColorTranslator() = default;
    VCLColorTranslator(const VCLColorTranslator&) = delete;
    VCLColorTranslator& operator=(const VCLColorTranslator&) = delete;

    // Enters the lines of a colour table text (LF, CR LF or CR line ends);
    // a later line of the same key replaces the value of an earlier one.
    void Load(std::string_view text);

    // The colour for key, or defaultColour when neither key nor any shorter
    // path of it has a value; the answer is noted in the table under key as
    // "red,green,blue", and every shorter path tried is entered with no value.
    virtual TColor GetColor(const Core::MString& key, TColor defaultColour);

    // Recolours root (as the form) and every named control below it, each
    // from the keys of its own path.
    void Translate(QObject* root);
    // As Translate, but only from the lines the table was loaded with: a
    // colour that no loaded line gives the key or a path above it stays as
    // the form set it. A panel whose hover font colour no line gives exactly
    // takes black or white, whichever reads on its hover colour.
    void TranslateHeld(QObject* root);

    // The table as "colors_r.ini" holds it: one line "key = value" per entry,
    // in byte order of the keys.
    std::string ReferenceText() const;

private:
    void Recolour(QWidget* widget, const std::string& path, bool isForm);
    void Walk(QObject* object, const std::string& parentPath, bool isRoot);
    QColor Lookup(const std::string& key, QColor current);
    // The colour the loaded lines give key or the nearest path above it,
    // noted under key as GetColor notes it; current when none does.
    TColor HeldColor(const std::string& key, TColor current);
    bool Holds(const std::string& key) const;
    // The colour that key, or else the nearest path above it, has as its
    // value or through up to ten names of other keys; none when no path
    // has one. Each path looked at is entered in the table, with no value
    // when it had none; with loadedOnly only the keys of loaded lines count.
    // The caller holds mutex_.
    std::optional<TColor> NearestColour(const std::string& key, bool loadedOnly);

    mutable std::mutex mutex_;
    std::map<std::string, std::string> table_;
    std::set<std::string> held_;  // the keys of the loaded lines
    bool heldOnly_ = false;       // while TranslateHeld walks
};

// The process's colour table, filled from the program folder's "colors.ini"
// when uicommon is loaded.
VCLColorTranslator& ColorTranslator();

// Recolours the form root from the process's colour table.
void TranslateColors(QObject* root);
// Recolours the form root from the lines of the process's colour table only,
// over the looks the form gave itself (TranslateHeld).
void TranslateHeldColors(QObject* root);

// Writes the process's colour table into the program folder's
// "colors_r.ini" when that file exists; a failure is logged. The editor calls
// it when its main window closes, and it runs again when uicommon unloads.
void SaveColorReference() noexcept;

// Fills a colour table from folder's "colors.ini" (when there is one) and
// writes it back into folder's "colors_r.ini" (only when that file exists) by
// SaveReference and when it goes. folder ends with "/".
class ColorInit {
public:
    ColorInit(const std::string& folder, VCLColorTranslator& translator);
    ~ColorInit();
    ColorInit(const ColorInit&) = delete;
    ColorInit& operator=(const ColorInit&) = delete;

    // Replaces "colors_r.ini" by the table's ReferenceText through a
    // temporary file and a rename; a file that is missing is not made, and a
    // failure is logged and leaves the old file.
    void SaveReference() noexcept;

private:
    std::string loadPath_;
    std::string dumpPath_;
    VCLColorTranslator& translator_;
};

}  // namespace UiCommon
