// The form of the page "Save To": the settings of one target of the current
// job at the top (location, file name, split size and, on the folded
// "Advanced" panel, format, repetitions, type and "Add Target"), and the list
// of the job's targets below it, shown from two targets on.
//
// A target is a child of the job's node "Targets", named "001", "002" and so
// on; the form holds no target data of its own. Its views are built on the
// first tick of its 100 ms update timer, shown or not, and do their regular
// work on later ticks only while the form is the page on screen.
//
// Everything here runs on the main thread.
#pragma once

#include "ComboBoxEx.h"
#include "IDomainObject.h"
#include "MSettingsView.h"
#include "Object/MReference.h"
#include "SortController.h"
#include "String/MString.h"
#include "kit/CollapsiblePanel.h"
#include "kit/Shape.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

namespace TargetPicker {

class MSaveToPage;

class TSaveTo : public QWidget {
public:
    // A form without a parent, as the plug-in makes it; the frame docks it.
    TSaveTo();
    // Takes the page off the registry's observers.
    ~TSaveTo() override;

    Core::MReference<MSaveToPage> Page() const;

    QGroupBox* Target;
    QWidget* PTarget;
    QWidget* PLocation;
    QLineEdit* Location;
    Kit::Shape* pred1;  // the red frame around Location
    QPushButton* browse_location;
    QPushButton* location_variable;
    QWidget* PFile;
    QLineEdit* File;
    QPushButton* file_variable;
    QWidget* PSplit;
    QLineEdit* Size;
    QWidget* PAdvanced;
    Kit::CollapsiblePanel* Advanced;
    QWidget* PFormat;
    ComboBoxEx* Format;
    QWidget* PRepetitions;
    QLineEdit* Repeat;
    QWidget* PType;
    ComboBoxEx* Type;
    QPushButton* add_target;
    QGroupBox* TargetList;
    QTreeWidget* lview;
    QPushButton* remove_target;
    QWidget* Icons;
    QLabel* PageIcon;
    QTimer* update;
    Kit::SortController* sort;

    // The pickers behind the browse and variable buttons: the folder a person
    // picks among the offered targets (caption, start folder, screen point,
    // width; "" when cancelled) and the path variable ("%NAME%", "" when
    // cancelled). Tests put their own in place.
    std::function<Core::MString(const Core::MString&, const Core::MString&, QPoint, int)> browseForTarget;
    std::function<Core::MString(const Core::MString&, QPoint, int)> selectPathVar;

    void updateTimer();
    void add_targetClick();
    void remove_targetClick();
    void browse_locationClick();
    void location_variableClick(QPushButton* sender);
    // Shows the red frame around the location.
    void ShowRefusal();

private:
    void BuildTargetRows(QVBoxLayout* form);
    void BuildAdvancedRows();
    void BuildTargetList(QVBoxLayout* form);
    void BuildViews();
    void BindTargetFields();
    void RegularWork();
    void TargetSelected();
    void FormatChange();
    void LocationEnter(QWidget* control);
    void LocationExit();

    bool eventFilter(QObject* watched, QEvent* event) override;
    // Starts the update timer, which stands still while the page is out of sight.
    void showEvent(QShowEvent* event) override;

    Core::MReference<MSaveToPage> page_;
    SettingControlRef fileBinding_;  // revalidated when the format changes
};

}  // namespace TargetPicker
