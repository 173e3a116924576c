// The form's construction, its update cycle, the target list and the
// handlers of its fields.
#include "SaveToForm.h"

#include "ColorTranslator.h"
#include "ItemRoles.h"
#include "MListView.h"
#include "MSaveToPage.h"
#include "MSettingControl.h"
#include "MSettingFilter.h"
#include "MSettingsView.h"
#include "MViewHandlerImpl.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Platform/MountTable.h"
#include "QtText.h"
#include "SelectTarget.h"
#include "TargetRules.h"
#include "Uitools.h"
#include "kit/FormHandlers.h"
#include "kit/NumberedRows.h"
#include "kit/ObjectNames.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>

namespace TargetPicker {

namespace {

// A choice box at least design wide and wide enough for its longest item.
void FitWidth(QComboBox* box, int design) {
    // The size hint covers the longest item only for items already in the box, so they must be
    // added before this is called. With a design width of 217, a hint of 260 gives 260 and a hint
    // of 180 gives 217.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->setFixedWidth(std::max(design, box->sizeHint().width()));
}

// A row of the target settings: a named panel with its caption, its field
// and its hint, and its place among its siblings.
QHBoxLayout* Row(QWidget* row, int tag, const char* caption, QVBoxLayout* rows) {
    SetTag(row, tag);
    rows->addWidget(row);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 2, 8, 2);
    auto* label = new QLabel(caption, row);
    // One width for every caption lines the fields up below each other. The layout is returned so
    // that the caller can append the field and the hint.
    label->setFixedWidth(88);
    line->addWidget(label);
    return line;
}

QPushButton* FlatButton(const char* name, const QString& text, const char* hint, QWidget* parent) {
    auto* button = Kit::MakeNamed<QPushButton>(name, text, parent);
    button->setFlat(true);
    button->setToolTip(hint);
    return button;
}

// The point below a field where a picker opens, on the screen.
QPoint BelowField(const QWidget* field) { return field->mapToGlobal(QPoint(2, field->height() + 15)); }

}  // namespace

// Builds the widgets, then the page object, and starts the timer last. The views are not built
// here: the first tick of updateTimer does that.
TSaveTo::TSaveTo() {
    Core::Guarded(52047718, [&] {
        setObjectName("SaveTo");
        setWindowTitle("Save To");
        resize(868, 560);
        auto* form = new QVBoxLayout(this);
        form->setContentsMargins(0, 0, 0, 0);
        form->setSpacing(0);
        BuildTargetRows(form);
        auto* spacer = Kit::MakeNamed<QWidget>("Panel11", this);
        spacer->setFixedHeight(6);
        form->addWidget(spacer);
        BuildTargetList(form);
        form->addStretch(0);

        Icons = Kit::MakeNamed<QWidget>("Icons", this);
        PageIcon = Kit::MakeNamed<QLabel>("PageIcon", Icons);
        PageIcon->setPixmap(Kit::Picture("drive-harddisk", 24));
        Icons->hide();

        // The click handlers open their dialogs through this member and selectPathVar, never
        // directly, so the dialogs' arguments are put together in one place.
        browseForTarget = [](const Core::MString& caption, const Core::MString& start, QPoint at, int width) {
            return UiCommon::BrowseForTarget(caption, start, at.x(), at.y(), width, "targets.xml");
        };
        selectPathVar = [](const Core::MString& caption, QPoint at, int width) {
            return UiCommon::SelectPathVar(caption, at.x(), at.y(), width);
        };

        UiCommon::TranslateColors(this);
        Advanced->Collapse();
        // The form keeps the page alive through this reference, while the page holds the form
        // weakly, so the two do not hold each other.
        page_ = Core::MReference<MSaveToPage>(new MSaveToPage(this));

        update = Kit::MakeNamed<QTimer>("update", this);
        // Ten ticks a second while the page is visible; the view updates, the selection of a first
        // target and the showing of the list hang on them.
        update->setInterval(100);
        connect(update, &QTimer::timeout, this, [this] { updateTimer(); });
        update->start();
    });
}

// The timer stops first so that no tick runs during the teardown. Detach comes while the child
// widgets still exist, since it empties the view over the list; Qt deletes them after this body.
TSaveTo::~TSaveTo() {
    Core::GuardedNoThrow(38610492, [&] {
        update->stop();
        if (page_.IsValid()) page_->Detach();
    });
}

Core::MReference<MSaveToPage> TSaveTo::Page() const { return page_; }

void TSaveTo::BuildTargetRows(QVBoxLayout* form) {
    Target = Kit::MakeNamed<QGroupBox>("Target", this);
    Target->setTitle(" Backup Target ");
    // Only the box's title is to be bold. A child takes its parent's font, so PTarget is given the
    // plain one for itself and the rows below it.
    QFont bold = Target->font();
    bold.setBold(true);
    Target->setFont(bold);
    auto* targetLayout = new QVBoxLayout(Target);
    PTarget = Kit::MakeNamed<QWidget>("PTarget", Target);
    QFont plain = bold;
    plain.setBold(false);
    PTarget->setFont(plain);
    // Keeps the box from growing beyond its size hint, so spare height goes to the target list.
    Target->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* rows = new QVBoxLayout(PTarget);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    targetLayout->addWidget(PTarget);
    form->addWidget(Target);

    PLocation = Kit::MakeNamed<QWidget>("PLocation", PTarget);
    QHBoxLayout* locationLine = Row(PLocation, 0, "Location", rows);
    Location = Kit::MakeNamed<QLineEdit>("Location", PLocation);
    Location->setFixedWidth(233);
    locationLine->addWidget(Location);
    browse_location = FlatButton("browse_location", "...", "Browse for Target Location", PLocation);
    connect(browse_location, &QPushButton::clicked, this, [this] { browse_locationClick(); });
    location_variable =
        FlatButton("location_variable", "%", "Insert Variables (like Time Stamp) in Target Path", PLocation);
    // Both variable buttons share one handler; the button passed along tells it whether to fill in
    // Location or File.
    connect(location_variable, &QPushButton::clicked, this, [this] { location_variableClick(location_variable); });
    for (QPushButton* button : {browse_location, location_variable}) {
        button->setFixedSize(22, 20);
        locationLine->addWidget(button);
    }
    locationLine->addWidget(new QLabel("( Select Target Folder )", PLocation));
    locationLine->addStretch(1);
    // Belongs to no layout: ShowRefusal places it around the Location field. It lies on top of
    // that field, so it lets the mouse through to keep the field clickable.
    pred1 = new Kit::Shape(Qt::transparent, QColor(255, 0, 0), PLocation);
    pred1->setObjectName("pred1");
    pred1->setAttribute(Qt::WA_TransparentForMouseEvents);
    pred1->hide();

    PFile = Kit::MakeNamed<QWidget>("PFile", PTarget);
    QHBoxLayout* fileLine = Row(PFile, 1, "File Name", rows);
    File = Kit::MakeNamed<QLineEdit>("File", PFile);
    File->setFixedWidth(241);
    fileLine->addWidget(File);
    file_variable = FlatButton("file_variable", "%", "Insert Variables (like Time Stamp) in File Name", PFile);
    file_variable->setFixedSize(22, 20);
    connect(file_variable, &QPushButton::clicked, this, [this] { location_variableClick(file_variable); });
    fileLine->addWidget(file_variable);
    fileLine->addWidget(new QLabel("( Enter Backup File Name )", PFile));
    fileLine->addStretch(1);

    PSplit = Kit::MakeNamed<QWidget>("PSplit", PTarget);
    QHBoxLayout* splitLine = Row(PSplit, 2, "Split Size", rows);
    // The text a split size has before a target's value is shown; the hint names it as the
    // alternative to a size with a unit.
    Size = Kit::MakeNamed<QLineEdit>("Size", PSplit);
    Size->setText("auto");
    Size->setFixedWidth(129);
    splitLine->addWidget(Size);
    splitLine->addWidget(new QLabel("( If not auto, enter a size in KB, MB or GB )", PSplit));
    splitLine->addStretch(1);

    auto* gap = Kit::MakeNamed<QWidget>("Spacer", PTarget);
    gap->setFixedHeight(6);
    SetTag(gap, 3);
    rows->addWidget(gap);

    PAdvanced = Kit::MakeNamed<QWidget>("PAdvanced", PTarget);
    SetTag(PAdvanced, 4);
    auto* advancedLayout = new QVBoxLayout(PAdvanced);
    advancedLayout->setContentsMargins(8, 0, 8, 0);
    Advanced = Kit::MakeNamed<Kit::CollapsiblePanel>("Advanced", PAdvanced);
    Advanced->SetCaption("Advanced");
    // A fixed number, not worked out from the rows of BuildAdvancedRows, so it needs a look
    // whenever a row is added there.
    Advanced->SetFullHeight(148);
    advancedLayout->addWidget(Advanced);
    rows->addWidget(PAdvanced);
    BuildAdvancedRows();

    // Must follow BuildAdvancedRows, which makes Format, Repeat and Type. eventFilter then hears
    // the focus changes and keys of these six fields.
    for (QWidget* field : std::initializer_list<QWidget*>{Location, File, Size, Format, Repeat, Type})
        field->installEventFilter(this);
}

// Fills the folding panel. The rows are children of its content widget and not of the panel, which
// matters to BindTargetFields when it binds the fields.
void TSaveTo::BuildAdvancedRows() {
    auto* rows = new QVBoxLayout(Advanced->Content());
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    PFormat = Kit::MakeNamed<QWidget>("PFormat", Advanced->Content());
    QHBoxLayout* formatLine = Row(PFormat, 0, "File Format", rows);
    Format = Kit::MakeNamed<ComboBoxEx>("Format", PFormat);
    // The filter on the file name row in BindTargetFields compares the format with NATIVE, the
    // first word of the third item, so the two have to stay in step.
    Format->addItems({"CWA (Cairnstow Archive)", "ZIP (Compressed (Zipped) Folder)", "NATIVE (Copy Files and Folders)"});
    // Called after addItems, because FitWidth measures the items.
    FitWidth(Format, 217);
    formatLine->addWidget(Format);
    formatLine->addWidget(new QLabel("( Select Backup File Format )", PFormat));
    formatLine->addStretch(1);

    PRepetitions = Kit::MakeNamed<QWidget>("PRepetitions", Advanced->Content());
    QHBoxLayout* repeatLine = Row(PRepetitions, 1, "Repetitions", rows);
    Repeat = Kit::MakeNamed<QLineEdit>("Repeat", PRepetitions);
    Repeat->setText("1");
    Repeat->setFixedWidth(113);
    repeatLine->addWidget(Repeat);
    repeatLine->addWidget(new QLabel("( Number of Times to Repeat Before Using Next Target )", PRepetitions));
    repeatLine->addStretch(1);

    PType = Kit::MakeNamed<QWidget>("PType", Advanced->Content());
    QHBoxLayout* typeLine = Row(PType, 2, "Target Type", rows);
    Type = Kit::MakeNamed<ComboBoxEx>("Type", PType);
    Type->addItems({"Split (Continue Split Backup on Target)", "Clone (Clone Previous Part to Target)"});
    FitWidth(Type, 241);
    typeLine->addWidget(Type);
    typeLine->addWidget(new QLabel("( Select Target Contents )", PType));
    typeLine->addStretch(1);

    auto* addRow = Kit::MakeNamed<QWidget>("PAdd", Advanced->Content());
    SetTag(addRow, 3);
    rows->addWidget(addRow);
    // This row has a button in place of a caption and a field, so Row does not fit; the same
    // margins keep it in line with the others.
    auto* addLine = new QHBoxLayout(addRow);
    addLine->setContentsMargins(8, 2, 8, 2);
    add_target = FlatButton("add_target", "Add Target", "", addRow);
    connect(add_target, &QPushButton::clicked, this, [this] { add_targetClick(); });
    addLine->addWidget(add_target);
    addLine->addWidget(new QLabel("( Add a Target to Continue Backup on After Split or Clone )", addRow));
    addLine->addStretch(1);
}

// Builds the list that is shown once a job has more than one target. It starts hidden, and
// RegularWork shows and hides it by the number of targets.
void TSaveTo::BuildTargetList(QVBoxLayout* form) {
    TargetList = Kit::MakeNamed<QGroupBox>("TargetList", this);
    TargetList->setTitle("Target List");
    auto* listLayout = new QVBoxLayout(TargetList);
    lview = Kit::MakeNamed<QTreeWidget>("lview", TargetList);
    lview->setHeaderLabels({"Name", "Location", "File", "Format", "Size", "Repeat", "Type"});
    lview->setRootIsDecorated(false);
    lview->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One target at a time is current, and the fields above the list show and change that one.
    lview->setSelectionMode(QAbstractItemView::SingleSelection);
    lview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lview->header()->resizeSection(0, 60);
    lview->headerItem()->setData(1, ItemRole::FillsRow, true);  // "Location" takes the room the others leave
    listLayout->addWidget(lview, 1);
    // RegularWork asks this for a new sort after each update of the views, since that may add or
    // change rows.
    sort = new Kit::SortController(lview);
    auto* removeRow = Kit::MakeNamed<QWidget>("PRemove", TargetList);
    auto* removeLine = new QHBoxLayout(removeRow);
    removeLine->setContentsMargins(0, 0, 0, 0);
    remove_target = FlatButton("remove_target", "Remove Target", "", removeRow);
    connect(remove_target, &QPushButton::clicked, this, [this] { remove_targetClick(); });
    removeLine->addWidget(remove_target);
    removeLine->addWidget(new QLabel("( Remove Selected Target from List )", removeRow));
    removeLine->addStretch(1);
    listLayout->addWidget(removeRow);
    TargetList->hide();
    form->addWidget(TargetList, 1);
}

// Connects the page's views: the list view hangs below the handler and the settings view below the
// list view, so the fields follow the list's current target. The order matters: the fields are
// bound and the selection is connected before Publish, which may bring in the current job straight
// away.
void TSaveTo::BuildViews() {
    MSaveToPage& page = *page_;
    page.viewHandler = Core::MReference<IViewHandler>(new MViewHandlerImpl);
    page.listView = ViewRef(new MListView(lview));
    page.listView->SetName("target listview");
    page.viewHandler->AddView(page.listView);
    page.viewHandler->SetRoot(page.targets);
    page.settingsView = ViewRef(new MSettingsView);
    page.settingsView->SetName("rule settings view");
    page.fileNameValidator = Core::MReference<MSettingValidatorFileName>(new MSettingValidatorFileName("default", "cwa"));
    BindTargetFields();
    page.listView->AddView(page.settingsView);
    connect(lview, &QTreeWidget::itemSelectionChanged, this, [this] { TargetSelected(); });
    page.Publish();
}

// Ties each field to a setting of the current target, with a validator where the text is free.
void TSaveTo::BindTargetFields() {
    const auto view = Core::MReference<MSettingsView>(page_->settingsView);
    using Validator = Core::MReference<ISettingValidator>;
    auto* file = new MSettingControl<QLineEdit>(File, view, Validator(page_->fileNameValidator), "");
    // Kept because FormatChange commits the file name once more when the extension changes.
    fileBinding_ = SettingControlRef(file->GetReference());
    new MSettingControl<QLineEdit>(Size, view, Validator(new MSettingValidatorSize), "");
    // Repetitions are held to the range 1 to 256.
    new MSettingControl<QLineEdit>(Repeat, view, Validator(new MSettingValidatorNumericRange(1, 256)), "");
    // The boxes of the folded panel lie below its unnamed content widget,
    // which the walk does not enter; the format box's reports run
    // FormatChange. The walk then binds the location.
    new MSettingControl<ComboBoxEx>(Format, view, {}, "", "", [this] { FormatChange(); });
    new MSettingControl<ComboBoxEx>(Type, view, {}, "");
    AddControls<QLineEdit>(view, this, {}, "", "");
    // Ties the file name row to the condition that the format is not NATIVE, where files and
    // folders are copied and there is no archive to name.
    page_->settingsView->AddView(ViewRef(new MSettingFilter(PFile, "Format", "!=", "NATIVE")));
}

// The first tick builds the views whether or not the page is visible, so the page is filed in the
// registry even before it is first shown. Later ticks do the regular work while the page is in
// sight; once it is not, the timer stops itself and showEvent starts it again.
void TSaveTo::updateTimer() {
    if (!page_.IsValid()) return;
    if (page_->setupPending) {
        // Cleared before the work, so a setup that fails is not tried again on every tick.
        page_->setupPending = false;
        Kit::RunHandler(90417263, [&] { BuildViews(); });
    } else if (UiCommon::PageIsVisible(this)) {
        RegularWork();
    }
    // Out of sight the page has nothing to do until it is shown again.
    if (!UiCommon::PageIsVisible(this)) {
        // A refusal's red frame does not wait on the page for the next visit.
        pred1->hide();
        update->stop();
    }
}

void TSaveTo::showEvent(QShowEvent* event) {
    // updateTimer stops the timer when the page goes out of sight; without this a page shown again
    // would stand still.
    if (!update->isActive()) update->start();
    QWidget::showEvent(event);
}

// One tick's work in a fixed order: a requested refresh, the queued view changes with the choice
// of a first target, then the showing or hiding of the target list.
void TSaveTo::RegularWork() {
    MSaveToPage& page = *page_;
    Kit::RunHandler(57126380, [&] {
        // The flag is read and cleared in one step before the refresh, so a request that comes in
        // during the refresh is kept for the next tick.
        if (page.refreshPending.exchange(false) && page.viewHandler.IsValid()) page.viewHandler->Refresh();
    });
    // The queue first: a target can be made current only once it has its row.
    Kit::RunHandler(18864205, [&] {
        if (page.viewHandler.IsValid()) page.viewHandler->DoUpdate();
        sort->Resort();
        const NodeRef root = page.targets;
        // Steps in only when no target is current, as after a new job is bound, so it does not
        // override a selection the user has made.
        if (page.listView.IsValid() && !page.listView->GetCurrent().IsValid() && root.IsValid() &&
            root->GetChildCount() > 0)
            page.listView->SetCurrent(root->GetChild(0));
    });
    Kit::RunHandler(69730512, [&] {
        const NodeRef root = page.targets;
        if (!root.IsValid()) return;
        const int count = root->GetChildCount();
        if (count == 0) return;
        // One target hides the list and two or more show it; no targets leave it as it is.
        // isHidden() tells whether the list itself was hidden, whereas isVisible() would also be
        // false whenever the whole page is out of sight.
        if (count < 2 && !TargetList->isHidden()) TargetList->hide();
        if (count > 1 && TargetList->isHidden()) TargetList->show();
    });
}

// Runs at every change of the list's selection. An empty selection, as between the clearing and
// the next choice in add_targetClick, has no current target and changes nothing.
void TSaveTo::TargetSelected() {
    Kit::RunHandler(42175093, [&] {
        if (!page_->listView.IsValid()) return;
        const NodeRef target = page_->listView->GetCurrent();
        if (!target.IsValid()) return;
        const NodeRef format = target->FindChild("Format");
        // Done before the target's Update call, so a file name validated from then on gets the
        // extension of the newly chosen target and not that of the one before.
        if (page_->fileNameValidator.IsValid() && format.IsValid()) page_->fileNameValidator->SetExt(format->GetValue());
        target->Update(NodeRef());
        // With several targets the title names the chosen one, such as " Backup Target 001 "; a
        // single target needs no number.
        const bool several = page_->targets.IsValid() && page_->targets->GetChildCount() > 1;
        Target->setTitle(several ? " Backup Target " + ToQt(target->GetName()) + " " : QString(" Backup Target "));
    });
}

// Called by the format box's control. It takes the format from the target's node and not from the
// box, so it relies on the control having stored the new value before it reports.
void TSaveTo::FormatChange() {
    Kit::RunHandler(81943620, [&] {
        if (!page_->fileNameValidator.IsValid() || !page_->listView.IsValid()) return;
        const NodeRef target = page_->listView->GetCurrent();
        const NodeRef format = target.IsValid() ? target->FindChild("Format") : NodeRef();
        if (!format.IsValid()) return;
        page_->fileNameValidator->SetExt(format->GetValue());
        // The file name again, with the new extension, validated and stored.
        if (fileBinding_.IsValid()) fileBinding_->Commit();
    });
}

// Adds a target under the next free name, worked out from the names already there, and makes it
// the current one.
void TSaveTo::add_targetClick() {
    Kit::RunHandler(63091824, [&] {
        if (!page_.IsValid() || !page_->targets.IsValid()) return;
        const JobNodeRef root = page_->targets;
        const NodeRef target = root->AddNode(Core::MPathString(NextTargetId(Kit::ChildNames(root)).c_str()), "");
        target->Update(NodeRef());
        // Run here and not left to the next tick: the new target needs its row in the list before
        // SetCurrent can choose it.
        if (page_->viewHandler.IsValid()) page_->viewHandler->DoUpdate();
        lview->clearSelection();  // the list keeps other rows selected otherwise
        if (page_->listView.IsValid()) page_->listView->SetCurrent(target);
    });
}

void TSaveTo::remove_targetClick() {
    Kit::RunHandler(29587013, [&] {
        if (!page_.IsValid() || !page_->targets.IsValid() || !page_->listView.IsValid()) return;
        const NodeRef current = page_->listView->GetCurrent();
        const JobNodeRef root = page_->targets;
        // The last target stays, since the fields need one to work on and RegularWork picks its
        // first child as the current one.
        if (!current.IsValid() || root->GetChildCount() < 2) return;
        current->Delete();
        // Closes the gap in the numbers. If "001" of two targets is deleted, the other takes that
        // name, which BindCurrentJob and ValidateJob look up.
        Kit::RenumberChildren(NodeRef(root), [](int number) { return TargetId(number); });
    });
}

void TSaveTo::browse_locationClick() {
    Kit::RunHandler(16620958, [&] {
        // The trimmed text goes back into the field before the browser opens, so it stays trimmed
        // even if nothing is chosen.
        Location->setText(QString::fromStdString(TrimLocationEnd(Location->text().toStdString())));
        // The browser stands under the field and reaches to the browse button's end.
        const int width = browse_location->geometry().right() + 1 - Location->geometry().left();
        const Core::MString chosen =
            browseForTarget("Select Target Location", FromQt(Location->text()), BelowField(Location), width);
        // An empty answer means nothing was chosen, and the field keeps its text.
        if (chosen.Length() == 0) return;
        // Read anew for each choice, so a drive mounted since the last one is taken into account.
        const std::vector<Core::Platform::MountEntry> mounts = Core::Platform::ReadMountTable(MountTableFile());
        Location->setText(QString::fromStdString(BrowsedLocation(std::string(chosen.view()), mounts)));
    });
}

// Puts a variable into the file name or the location, at the caret or in place of the selected
// text, and then sets the caret where InsertVariable says.
void TSaveTo::location_variableClick(QPushButton* sender) {
    const bool fileName = sender == file_variable;
    QLineEdit* field = fileName ? File : Location;
    // The caption is made from the field's object name: "Insert File Variable" or "Insert Location
    // Variable".
    const Core::MString variable =
        selectPathVar(Core::MString("Insert ") + FromQt(field->objectName()) + " Variable", BelowField(field),
                      field->width());
    // Without a selection selectionStart() is -1, so the caret stands in as the start, with length
    // 0. With characters 2 to 4 selected the start is 2 and the length 3.
    const int selectionStart = field->hasSelectedText() ? field->selectionStart() : field->cursorPosition();
    const int selectionLength = field->hasSelectedText() ? field->selectedText().size() : 0;
    const Insertion insertion = InsertVariable(field->text().toStdString(), field->cursorPosition(), selectionStart,
                                               selectionLength, std::string(variable.view()), fileName);
    field->setText(QString::fromStdString(insertion.text));
    field->setCursorPosition(insertion.caret);
}

void TSaveTo::ShowRefusal() {
    // The frame and the field share the parent PLocation, so the field's geometry can be used as
    // it is. It reaches 2 pixels beyond each side: a field 233 wide gets a frame 237 wide.
    // Measured at each call, since the layout places the field.
    pred1->setGeometry(Location->geometry().adjusted(-2, -2, 2, 2));
    pred1->raise();
    pred1->show();
}

// Serves all six watched fields, not just Location, and files the name of the one with the focus
// under the page's path.
void TSaveTo::LocationEnter(QWidget* control) {
    Core::IObjectRegistry::GetInstance()->SetString(Core::MString(kPageName) + "/current_control",
                                                    FromQt(control->objectName()));
}

// Runs when any of the six watched fields loses the focus, so the split size is checked on leaving
// File or Format as well as Size.
void TSaveTo::LocationExit() {
    if (SplitSizeTooSmall(Size->text().toStdString())) {
        UiCommon::cwShowMessage(kSplitMessage);
        Size->setText(kSplitReplacement);
    }
    // Qt reports the loss of focus before the gain, so moving between two fields clears the name
    // here and LocationEnter then sets the new one.
    Core::IObjectRegistry::GetInstance()->SetString(Core::MString(kPageName) + "/current_control", "");
}

// Only looks on: the event goes to the base class and its answer is returned, so the fields still
// get their keys and focus events. The cast holds because the filter is installed on widgets
// alone.
bool TSaveTo::eventFilter(QObject* watched, QEvent* event) {
    // Typing in the location takes the refusal's red frame away; keys in the other fields leave
    // it.
    if (watched == Location && event->type() == QEvent::KeyPress) pred1->hide();
    if (event->type() == QEvent::FocusIn) LocationEnter(static_cast<QWidget*>(watched));
    if (event->type() == QEvent::FocusOut) LocationExit();
    return QWidget::eventFilter(watched, event);
}

}  // namespace TargetPicker
