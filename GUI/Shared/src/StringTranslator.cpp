/*
 * Rewords the visible texts of a widget tree by plain text replacement. AddTranslation collects
 * the pairs, and Translate walks from a root object through its descendants, sending the texts of
 * named widgets through Visit. Pairs have to be added before the walk, since a later one does not
 * reach texts already handled.
 */
#include "StringTranslator.h"

#include "QtText.h"
#include "kit/CollapsiblePanel.h"
#include "kit/ObjectNames.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include <functional>

namespace UiCommon {

namespace {

// The tab widget whose page widget is, and the page's index; null when it is
// no tab widget's page.
QTabWidget* TabsOf(QWidget* widget, int* index) {
    // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the page's
    // grandparent.
    QWidget* stack = widget->parentWidget();
    auto* tabs = stack != nullptr ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    *index = tabs != nullptr ? tabs->indexOf(widget) : -1;
    // Other widgets at that depth get index -1 from indexOf and count as no page.
    return *index >= 0 ? tabs : nullptr;
}

}  // namespace

void VCLStringTranslator::AddTranslation(const Core::MString& from, const Core::MString& to) {
    pairs_.push_back({from, to});
}

Core::MString VCLStringTranslator::Visit(const Core::MString& text) const {
    Core::MString result = text;
    // Each pair works on the result of those before it, so order matters: with "a" to "b" and then
    // "b" to "c", the text "a" ends as "c".
    for (const TranslationPair& pair : pairs_) result = result.Replace(pair.from, pair.to);
    return result;
}

void VCLStringTranslator::Translate(QObject* root) const {
    if (root != nullptr) EnumComponents(root);
}

void VCLStringTranslator::EnumComponents(QObject* component) const {
    // An unnamed component keeps its own texts, but its children are still visited.
    if (Kit::IsNamed(component)) EnumStrings(component);
    // A copy of the list, so the loop is not upset if rewording changes the children.
    const QObjectList children = component->children();
    for (QObject* child : children) EnumComponents(child);
}

void VCLStringTranslator::EnumStrings(QObject* component) const {
    auto* widget = qobject_cast<QWidget*>(component);
    // Objects that are not widgets, such as timers, have no text handled here.
    if (widget == nullptr) return;
    // Passes a text through the pairs and writes it back only when it changed.
    auto reword = [this](const QString& text, const std::function<void(const QString&)>& write) {
        const Core::MString before = FromQt(text);
        const Core::MString after = Visit(before);
        // Skipping unchanged texts avoids needless change signals and keeps the cursor in edit
        // fields.
        if (after.view() != before.view()) write(ToQt(after));
    };

    // The control's own text: what a person reads as its caption.
    int tab = -1;
    // The first match wins, so a tab page has its tab text reworded and not its own caption. The
    // window title is the last resort, and combo boxes are left out of it.
    if (QTabWidget* tabs = TabsOf(widget, &tab))
        reword(tabs->tabText(tab), [&](const QString& text) { tabs->setTabText(tab, text); });
    else if (auto* label = qobject_cast<QLabel*>(widget))
        reword(label->text(), [&](const QString& text) { label->setText(text); });
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        reword(button->text(), [&](const QString& text) { button->setText(text); });
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        reword(edit->text(), [&](const QString& text) { edit->setText(text); });
    else if (auto* box = qobject_cast<QGroupBox*>(widget))
        reword(box->title(), [&](const QString& text) { box->setTitle(text); });
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget))
        reword(memo->toPlainText(), [&](const QString& text) { memo->setPlainText(text); });
    else if (auto* rich = qobject_cast<QTextEdit*>(widget))
        reword(rich->toPlainText(), [&](const QString& text) { rich->setPlainText(text); });
    else if (auto* panel = qobject_cast<Kit::CollapsiblePanel*>(widget))
        reword(panel->Caption(), [&](const QString& text) { panel->SetCaption(text); });
    else if (!qobject_cast<QComboBox*>(widget))
        reword(widget->windowTitle(), [&](const QString& text) { widget->setWindowTitle(text); });

    // Stands apart from the chain above, so a combo box that is itself a tab page gets its entries
    // reworded too.
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // Only an editable box can hold a text that differs from its entries.
        if (combo->isEditable())
            reword(combo->currentText(), [&](const QString& text) { combo->setEditText(text); });
        for (int i = 0; i < combo->count(); ++i)
            reword(combo->itemText(i), [&](const QString& text) { combo->setItemText(i, text); });
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
        QTreeWidgetItem* header = tree->headerItem();
        // Only the column captions are reworded; the rows stay as they are.
        for (int column = 0; column < tree->columnCount(); ++column)
            reword(header->text(column), [&](const QString& text) { header->setText(column, text); });
    }
}

}  // namespace UiCommon
