// The colour table applied to the widgets of a form, and the process's table.
#include "ColorTranslator.h"

#include "Object/Exception.h"
#include "kit/CollapsiblePanel.h"
#include "kit/ColourTabWidget.h"
#include "kit/ObjectNames.h"

#include <QFrame>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace UiCommon {

namespace {

// A control's name as a key part: "Tab_2" counts as "Tab" (a "_" from the
// third character on cuts what follows), "_Rule" as "Rule"; a "_" second
// keeps the name whole.
std::string KeyName(const QObject* object) {
    const std::string name = object->objectName().toStdString();
    const size_t underscore = name.find('_');
    if (underscore == 0) return name.substr(1);
    if (underscore != std::string::npos && underscore >= 2) return name.substr(0, underscore);
    return name;
}

bool IsMemo(const QWidget* widget) {
    return qobject_cast<const QPlainTextEdit*>(widget) != nullptr || qobject_cast<const QTextEdit*>(widget) != nullptr;
}

// A panel is a plain widget or frame that a form names; its own forms and the
// kit's widgets are classes of their own.
bool IsPanel(const QWidget* widget) {
    const QMetaObject* kind = widget->metaObject();
    return kind == &QWidget::staticMetaObject || kind == &QFrame::staticMetaObject ||
           qobject_cast<const QGroupBox*>(widget) != nullptr;
}

QPalette::ColorRole FillRole(const QWidget* widget) { return IsMemo(widget) ? QPalette::Base : QPalette::Window; }

void SetFill(QWidget* widget, QColor colour) {
    QPalette palette = widget->palette();
    palette.setColor(FillRole(widget), colour);
    widget->setPalette(palette);
    if (!IsMemo(widget)) widget->setAutoFillBackground(true);
}

}  // namespace

QColor VCLColorTranslator::Lookup(const std::string& key, QColor current) {
    if (heldOnly_) return ToQColor(HeldColor(key, ToTColor(current)));
    return ToQColor(GetColor(Core::MString(key), ToTColor(current)));
}

void VCLColorTranslator::Recolour(QWidget* widget, const std::string& path, bool isForm) {
    if (isForm || IsPanel(widget) || IsMemo(widget))
        SetFill(widget, Lookup(path, widget->palette().color(FillRole(widget))));
    if (auto* panel = qobject_cast<Kit::CollapsiblePanel*>(widget)) {
        panel->SetColor(Lookup(path + "/FillColor", panel->Color()));
        // A gradient end set in the table wins over the fill.
        panel->SetColor(Lookup(path + "/FillGradientTo", panel->Color()));
        panel->SetCollapsColor(Lookup(path + "/CollapsColor", panel->CollapsColor()));
        panel->SetHoverColor(Lookup(path + "/HoverColor", panel->HoverColor()));
        panel->SetHoverFontColor(Lookup(path + "/HoverFontColor", panel->HoverFontColor()));
        panel->SetShadowColor(Lookup(path + "/ShadowColor", panel->ShadowColor()));
        // A hover colour from the table, or a whole form's colour, would
        // leave the caption unreadable in a font colour meant for another.
        if (heldOnly_ && !Holds(path + "/HoverFontColor"))
            panel->SetHoverFontColor(qGray(panel->HoverColor().rgb()) > 150 ? Qt::black : Qt::white);
    }
    if (auto* tabs = dynamic_cast<Kit::ColourTabWidget*>(widget)) {
        tabs->SetActiveColor(Lookup(path + "/ActiveTabColor", tabs->ActiveColor()));
        tabs->SetDefaultTabColor(Lookup(path + "/DefaultTabColor", tabs->DefaultTabColor()));
        tabs->SetTabBackGroundColor(Lookup(path + "/TabBackGroundColor", tabs->TabBackGroundColor()));
        tabs->SetTabBorderColor(Lookup(path + "/TabBorderColor", tabs->TabBorderColor()));
        tabs->SetTabHoverBorder(Lookup(path + "/TabHoverBorder", tabs->TabHoverBorder()));
        tabs->SetTabHoverColor(Lookup(path + "/TabHoverColor", tabs->TabHoverColor()));
        tabs->SetTabSheetBorderColor(Lookup(path + "/TabSheetBorderColor", tabs->TabSheetBorderColor()));
    }
    if (auto* group = dynamic_cast<Kit::PanelGroup*>(widget)) {
        group->SetColor(Lookup(path + "/GradientFrom", group->Color()));
        group->SetColorTo(Lookup(path + "/GradientTo", group->ColorTo()));
    }
    if (auto* page = dynamic_cast<Kit::ColourTabPage*>(widget))
        page->SetTabColor(Lookup(path + "/TabColor", page->ShownTabColor()));
}

void VCLColorTranslator::Walk(QObject* object, const std::string& parentPath, bool isRoot) {
    std::string path = parentPath;
    if (Kit::IsNamed(object)) {
        path = parentPath.empty() ? KeyName(object) : parentPath + "/" + KeyName(object);
        if (auto* widget = qobject_cast<QWidget*>(object)) Recolour(widget, path, isRoot);
    }
    const QObjectList children = object->children();
    for (QObject* child : children) Walk(child, path, false);
}

void VCLColorTranslator::Translate(QObject* root) {
    if (root != nullptr) Walk(root, std::string(), true);
}

void VCLColorTranslator::TranslateHeld(QObject* root) {
    heldOnly_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{heldOnly_};
    Translate(root);
}

namespace {

// Made when uicommon is loaded, before the table's loader below, so that it
// outlives the loader's last write.
VCLColorTranslator& ProcessTable() {
    static VCLColorTranslator table;
    return table;
}

ColorInit processColours(Core::GetAppPath(), ProcessTable());

}  // namespace

VCLColorTranslator& ColorTranslator() { return ProcessTable(); }

void TranslateColors(QObject* root) { ProcessTable().Translate(root); }

void TranslateHeldColors(QObject* root) { ProcessTable().TranslateHeld(root); }

void SaveColorReference() noexcept { processColours.SaveReference(); }

}  // namespace UiCommon
