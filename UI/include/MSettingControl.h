// The setting-control adapters: one adapter binds one control of a page form
// to the setting of its name under a settings view's root (MSettingsView.h).
//
// Kinds, by the control's class exactly:
//   QCheckBox     reads "1" or "0"; shows checked for "1" and for "true" in
//                 any case, unchecked for anything else.
//   QFrame        a panel of check boxes: reads the checked boxes among its
//                 direct children, in child order, each by its object name
//                 without the first character, joined by "," ("d1,d3");
//                 shows each box checked when its key is an item of the value.
//   QComboBox     reads the text, cut at the first "(" and trimmed unless it
//                 holds "/" or "\"; shows the last item whose caption begins
//                 with the value (case counts), else the first whose caption
//                 occurs in the value (case ignored), else the first item.
//   ComboBoxEx    reads like QComboBox; shows the last item whose caption
//                 begins with the value (case ignored), else the first whose
//                 caption occurs in the value, else keeps its choice.
//   QLineEdit, MaskEdit (the text as shown, blanks for unfilled places),
//   QSpinBox, QTimeEdit ("HH:mm:ss"), QDateEdit ("yyyy-MM-dd")
//                 read and show the text unchanged.
// An empty value stands for the adapter's default, and the validator corrects
// every value on its way in and out (DSettingControl).
//
// The adapter's own writes into its control are never reported. The person's
// edits are: a burst of change events less than 11 ms apart is reported once,
// 10 ms after its last event, with the control's value then, and after each
// report the previous handler given to the constructor runs. A value shown
// while an edit waits replaces it, unless it is the value the adapter itself
// last showed or reported (the node's echo of that report). The adapter
// holds its control weakly: once the form has deleted the control, reading or
// writing it fails with "null c" and nothing is reported.
//
// Main thread only. Make an adapter with new and drop the pointer: the
// constructor registers it with the view, which keeps it.
#pragma once

#include "ComboBoxEx.h"
#include "ControlTag.h"
#include "MSettingsView.h"
#include "MaskEdit.h"
#include "Object/Exception.h"
#include "QtText.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QPointer>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

// Runs after each report of the person's edit, as the control's own handler
// would have.
using ControlHandler = std::function<void()>;

// Keeps a flag off while it lives and sets it again on every way out.
class NotifyPause {
public:
    explicit NotifyPause(bool& flag) : flag_(flag) { flag_ = false; }
    ~NotifyPause() { flag_ = true; }
    NotifyPause(const NotifyPause&) = delete;
    NotifyPause& operator=(const NotifyPause&) = delete;

private:
    bool& flag_;
};

template <class T>
class MSettingControl : public DSettingControl {
    static constexpr bool kCheckBox = std::is_same_v<T, QCheckBox>;
    static constexpr bool kPanel = std::is_same_v<T, QFrame>;
    static constexpr bool kCombo = std::is_same_v<T, QComboBox>;
    static constexpr bool kComboEx = std::is_same_v<T, ComboBoxEx>;
    static constexpr bool kText = std::is_same_v<T, QLineEdit> || std::is_same_v<T, MaskEdit> ||
                                  std::is_same_v<T, QSpinBox> || std::is_same_v<T, QTimeEdit> ||
                                  std::is_same_v<T, QDateEdit>;
    static_assert(kCheckBox || kPanel || kCombo || kComboEx || kText, "no setting adapter for this control class");

public:
    // Binds control under name (its object name when empty). Raises "null c"
    // (check box, panel) or "null ptr" (the other kinds, also for a null view)
    // and then registers nothing. A check box or panel adapter made without a
    // view is registered nowhere: the caller holds it, and it reports nothing.
    MSettingControl(T* control, Core::MReference<MSettingsView> view, Core::MReference<ISettingValidator> validator,
                    Core::MString defaultValue, Core::MString name = Core::MString(""), ControlHandler previous = {})
        : DSettingControl(view, validator, defaultValue), control_(control), previous_(std::move(previous)) {
        Core::Guarded(kPanel ? 60277821 : 21872315, [&] {
            if constexpr (kCheckBox || kPanel) {
                if (control == nullptr) Core::Raise(kPanel ? 17988643 : 70927155, "null c");
            } else {
                if (control == nullptr || !view.IsValid()) Core::Raise(97408695, "null ptr");
            }
            SetName(name.Length() > 0 ? name : FromQt(control->objectName()));
            Hook();
            if (view.IsValid()) view->AddControl(SettingControlRef(GetReference()));
        });
    }

    // Shows the validated value without reporting it.
    void SetValue(Core::MString value) override {
        Core::Guarded(33578503, [&] {
            // The node's echo of the adapter's own last write or report says
            // nothing new: what the person typed since then stands.
            if (trailing_->isActive() && ValidateText(value) == known_) return;
            trailing_->stop();  // any other value supersedes an edit not yet reported
            DSettingControl::SetValue(value);
        });
    }
    void UseDefault() override { Core::Guarded(93340550, [&] { DSettingControl::UseDefault(); }); }
    void Commit() override { Core::Guarded(13499556, [&] { DSettingControl::Commit(); }); }

    Core::MString GetText() override {
        return Core::Guarded(ReadCode(), [&] {
            if (control_.isNull()) Core::Raise(kText ? 13287819 : 52932055, "null c");
            return FromQt(Read(control_.data()));
        });
    }
    void SetText(Core::MString text) override {
        Core::Guarded(WriteCode(), [&] {
            if (control_.isNull()) Core::Raise(52932055, "null c");
            known_ = text;
            const QString shown = ToQt(text);
            // Writing the text a field already shows would only throw its
            // cursor and selection to the end.
            if constexpr (kText)
                if (Read(control_.data()) == shown) return;
            NotifyPause quiet(notify_);
            Write(control_.data(), shown);
        });
    }

    // The control changed: reports a burst once it has ended. Nothing while
    // the adapter writes the control itself.
    void OnControlChange() {
        if (notify_) trailing_->start();
    }

private:
    static constexpr int ReadCode() {
        return kPanel ? 96585960 : kCombo ? 35403446 : kComboEx ? 14749011 : 90191296;
    }
    static constexpr int WriteCode() {
        return kPanel ? 11185991 : kCombo ? 15852844 : kComboEx ? 55161144 : 94676150;
    }

    // The report of a burst: the view stores the value, the previous handler
    // runs. A failure is logged; it leaves the adapter reporting.
    void Report() {
        if (!notify_ || control_.isNull()) return;
        try {
            Core::Guarded(27622732, [&] {
                NotifyPause quiet(notify_);
                known_ = GetValue();
                ReportChange();
                if (previous_) previous_();
            });
        } catch (...) {
        }
    }

    void Hook() {
        trailing_ = std::make_unique<QTimer>();
        trailing_->setSingleShot(true);
        trailing_->setTimerType(Qt::PreciseTimer);
        trailing_->setInterval(10);
        QObject::connect(trailing_.get(), &QTimer::timeout, [this] { Report(); });
        QObject* context = trailing_.get();
        const auto changed = [this] { OnControlChange(); };
        T* control = control_.data();
        if constexpr (kCheckBox) {
            QObject::connect(control, &QCheckBox::toggled, context, changed);
        } else if constexpr (kPanel) {
            for (QObject* child : control->children())
                if (auto* box = qobject_cast<QCheckBox*>(child))
                    QObject::connect(box, &QCheckBox::toggled, context, changed);
        } else if constexpr (kCombo || kComboEx) {
            QObject::connect(control, &QComboBox::currentTextChanged, context, changed);
        } else if constexpr (std::is_base_of_v<QLineEdit, T>) {
            QObject::connect(control, &QLineEdit::textChanged, context, changed);
        } else if constexpr (std::is_same_v<T, QSpinBox>) {
            QObject::connect(control, &QSpinBox::textChanged, context, changed);
        } else {
            QObject::connect(control, &QDateTimeEdit::dateTimeChanged, context, changed);
        }
    }

    static QString BoxKey(const QObject* box) { return box->objectName().mid(1, 255); }

    static QString Read(T* control) {
        if constexpr (kCheckBox) {
            return control->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        } else if constexpr (kPanel) {
            QStringList checked;
            for (QObject* child : control->children())
                if (auto* box = qobject_cast<QCheckBox*>(child); box != nullptr && box->isChecked())
                    checked << BoxKey(box);
            return checked.join(QLatin1Char(','));
        } else if constexpr (kCombo || kComboEx) {
            const QString text = control->currentText();
            if (text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\'))) return text;
            return ToQt(TrimValue(FromQt(text)));
        } else if constexpr (std::is_same_v<T, MaskEdit>) {
            return control->ShownText();
        } else if constexpr (std::is_same_v<T, QTimeEdit>) {
            return control->time().toString(QStringLiteral("HH:mm:ss"));
        } else if constexpr (std::is_same_v<T, QDateEdit>) {
            return control->date().toString(QStringLiteral("yyyy-MM-dd"));
        } else {
            return control->text();
        }
    }

    static void Write(T* control, const QString& value) {
        if constexpr (kCheckBox) {
            control->setChecked(value.toLower() == QLatin1String("true") || value == QLatin1String("1"));
        } else if constexpr (kPanel) {
            const QString enclosed = QLatin1Char(',') + value + QLatin1Char(',');
            for (QObject* child : control->children())
                if (auto* box = qobject_cast<QCheckBox*>(child))
                    box->setChecked(enclosed.contains(QLatin1Char(',') + BoxKey(box) + QLatin1Char(',')));
        } else if constexpr (kCombo || kComboEx) {
            const int chosen = ChooseItem(control, value);
            control->setCurrentIndex(chosen);
            if (chosen >= 0 && control->isEditable()) control->setEditText(control->itemText(chosen));
        } else if constexpr (std::is_same_v<T, QSpinBox>) {
            control->setValue(value.trimmed().toInt());
        } else if constexpr (std::is_same_v<T, QTimeEdit>) {
            const QTime time = QTime::fromString(value.trimmed(), QStringLiteral("H:m:s"));
            control->setTime(time.isValid() ? time : QTime(0, 0));
        } else if constexpr (std::is_same_v<T, QDateEdit>) {
            const QDate date = QDate::fromString(value.trimmed(), QStringLiteral("yyyy-M-d"));
            control->setDate(date.isValid() ? date : QDate::currentDate());
        } else {
            control->setText(value);
        }
    }

    // The item a combo box shows for value, by its kind's rules; -1 for none.
    static int ChooseItem(T* control, const QString& value) {
        const int count = control->count();
        if (count == 0) return -1;
        if (value.isEmpty()) return 0;
        const Qt::CaseSensitivity prefixCase = kComboEx ? Qt::CaseInsensitive : Qt::CaseSensitive;
        int chosen = -1;
        for (int i = 0; i < count; ++i)
            if (control->itemText(i).startsWith(value, prefixCase)) chosen = i;
        if (chosen >= 0) return chosen;
        const QString lowered = value.toLower();
        for (int i = 0; i < count; ++i)
            if (lowered.contains(control->itemText(i).toLower())) return i;
        return kComboEx ? control->currentIndex() : 0;
    }

    QPointer<T> control_;
    ControlHandler previous_;
    bool notify_ = true;
    // The value the node holds as far as the adapter knows: the last it
    // showed or reported.
    Core::MString known_;
    // Fires 10 ms after the last change event of a burst; also the context
    // of the control's connections, so that they end with the adapter.
    std::unique_ptr<QTimer> trailing_;
};

// Widgets that a form made and named: Qt's inner widgets (the edit of a spin
// or combo box, the parts of a calendar) have no name or one beginning "qt_".
inline bool IsFormWidget(const QObject* object) {
    const QString name = object->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

// Binds every T below parent (parent included, depth first: a container's
// controls before its inner containers, the last of those first) whose tag is
// not -1 and whose setting name the view does not hold yet; each adapter gets
// validator and defaultValue. The setting name is path, "/" and the control's
// name; with an empty path a container named "_Xy…" (over two characters)
// makes "Xy…" the prefix of every control bound after it in the walk. Every
// new binding is traced as "AddControl: <name>". Raises "null parent" for a
// null container; bindings made before a failure stay.
template <class T>
void AddControls(Core::MReference<MSettingsView> view, QWidget* parent, Core::MReference<ISettingValidator> validator,
                 Core::MString defaultValue, Core::MString path) {
    Core::Guarded(54532095, [&] {
        std::vector<QWidget*> containers{parent};
        Core::MString prefix = path;
        while (!containers.empty()) {
            QWidget* container = containers.back();
            containers.pop_back();
            if (container == nullptr) Core::Raise(18408926, "null parent");
            const QString containerName = container->objectName();
            if (path.Length() == 0 && containerName.size() > 2 && containerName.startsWith(QLatin1Char('_')))
                prefix = FromQt(containerName.mid(1));
            for (QObject* child : container->children()) {
                auto* widget = qobject_cast<QWidget*>(child);
                if (widget == nullptr || !IsFormWidget(widget)) continue;
                if (T* control = dynamic_cast<T*>(widget); control != nullptr && TagOf(control) != -1) {
                    if (prefix.Length() > 0 && !prefix.view().ends_with('/')) prefix = prefix + "/";
                    const Core::MString name = prefix + FromQt(control->objectName());
                    if (!view->HasControl(name)) {
                        Core::LOG(Core::MString("AddControl: ") + name);
                        new MSettingControl<T>(control, view, validator, defaultValue, name);
                    }
                }
                containers.push_back(widget);
            }
        }
    });
}
