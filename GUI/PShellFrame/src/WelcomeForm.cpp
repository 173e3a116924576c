/*
 * Shows the welcome window at most once while its object lives, and only if the user has not
 * switched it off. ShowWelcomePage reads the setting and makes the window; closeClick writes the
 * same setting when the box is ticked. The Close and new job buttons both go through closeClick,
 * while the demo button opens the help and leaves the window up. A static pointer shared by
 * Welcome and ShowWelcomePage tells whether a window exists.
 */
#include "WelcomeForm.h"

#include "ContextHelp.h"
#include "FormLook.h"
#include "FramePictures.h"
#include "PageCommands.h"
#include "kit/ObjectNames.h"

#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"

#include <QPointer>

namespace {

// Turns null by itself when the window is destroyed. Closing only hides it, as no delete-on-close
// attribute is set here, so the pointer stays set and a later ShowWelcomePage does nothing.
QPointer<TWelcome>& TheWelcome() {
    static QPointer<TWelcome> welcome;
    return welcome;
}

// Reading and writing both build the key here, so they cannot drift apart.
Core::MString ShowWelcomeKey() {
    return Core::MString(Core::ConfigKeys::kConfigPrefix) + Core::MString(Core::ConfigKeys::kGuiShowWelcome);
}

void Fill(QWidget* widget, QColor colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace

TWelcome::TWelcome(QWidget* owner) : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("Welcome");
    setWindowTitle("Welcome");
    setFixedSize(419, 281);
    Fill(this, Qt::black);
    Panel1 = Kit::MakeNamed<QWidget>("Panel1", this);
    Panel1->setGeometry(1, 1, 417, 279);
    Fill(Panel1, Qt::white);
    QFont font = Panel1->font();
    font.setPixelSize(13);
    // Set before the children are made, so that they inherit the size; Label2 copies this font and
    // only adds bold.
    Panel1->setFont(font);
    Image1 = Kit::MakeNamed<QLabel>("Image1", Panel1);
    Image1->setGeometry(0, 0, 117, 233);
    Image1->setPixmap(Frame::ProductPicture(QSize(117, 233)));
    Label2 = Kit::MakeNamed<QLabel>("Label2", "Welcome to Cairnstow 2.0", Panel1);
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    Label2->move(168, 24);
    // Measured after the bold font is set, because bold text is wider.
    Label2->adjustSize();
    HTMLCredit1 = Kit::MakeNamed<QLabel>("HTMLCredit1", Panel1);
    HTMLCredit1->setGeometry(136, 56, 265, 137);
    HTMLCredit1->setTextFormat(Qt::RichText);
    HTMLCredit1->setWordWrap(true);
    HTMLCredit1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    HTMLCredit1->setText("To get started please create a new backup job and go through the backup steps.<br><br>"
                         "Press the \"Backup Demo\" button below to see a flash demo on how to create your first "
                         "backup.");
    Label1 = Kit::MakeNamed<QLabel>("Label1", "Don't show this again", Panel1);
    Label1->adjustSize();
    // Aligns the text's right edge at 383, six pixels before the check box at 389, whatever its
    // width: a label 120 wide starts at 263. This needs the adjustSize call first.
    Label1->move(383 - Label1->width(), 203);
    dont_show_again = Kit::MakeNamed<QCheckBox>("dont_show_again", Panel1);
    dont_show_again->setGeometry(389, 203, 17, 17);
    Panel5 = Kit::MakeNamed<QWidget>("Panel5", Panel1);
    // Wider than Panel1 on both sides (-4 to 421 against 0 to 417); the parent clips the rest.
    // Button positions count from -4, so new_job appears at 36. Made after Image1, the panel lies
    // over the picture's last two rows.
    Panel5->setGeometry(-4, 231, 425, 49);
    Fill(Panel5, Frame::FromBgr(0xE9F2F3));
    new_job = Kit::MakeNamed<QPushButton>("new_job", "Create New Job", Panel5);
    new_job->setGeometry(40, 8, 121, 25);
    backup_demo = Kit::MakeNamed<QPushButton>("backup_demo", "Backup Demo", Panel5);
    backup_demo->setGeometry(176, 8, 121, 25);
    // The object is named "close" but the field is not, because a member of that name would hide
    // QWidget::close(), which closeClick calls.
    close_button = Kit::MakeNamed<QPushButton>("close", "Close", Panel5);
    close_button->setGeometry(312, 8, 73, 25);
    connect(new_job, &QPushButton::clicked, this, [this] { new_jobClick(); });
    connect(backup_demo, &QPushButton::clicked, this, [this] { backup_demoClick(); });
    connect(close_button, &QPushButton::clicked, this, [this] { closeClick(); });
}

// Writes only when the box is ticked; otherwise the setting keeps its value. Nothing here switches
// the page on again.
void TWelcome::closeClick() {
    if (dont_show_again->isChecked()) Core::GetObjectRegistry()->SetString(ShowWelcomeKey(), Core::RegistryNames::kOff);
    close();
}

void TWelcome::new_jobClick() {
    // Closes first, which also saves the box: this window stays on top and could cover whatever
    // the command opens.
    closeClick();
    Core::MReference<ICommandable> jobs(Core::GetObjectRegistry()->Get(Core::RegistryNames::kBackupJobs));
    jobs->Command(Core::MString("new"));
}

void TWelcome::backup_demoClick() { Frame::CallHtmlHelp(this, Frame::kHelpContext, Frame::kBackupDemoContext); }

TWelcome* Welcome() { return TheWelcome().data(); }

void ShowWelcomePage(QWidget* owner) {
    const Core::MString value = Core::GetObjectRegistry()->GetString(ShowWelcomeKey());
    // Only the exact off value suppresses the page; other values, an empty one included, let it
    // show.
    if (value.view() == Core::RegistryNames::kOff || !TheWelcome().isNull()) return;
    TheWelcome() = new TWelcome(owner);
    // Placed before it is shown, so the window does not appear elsewhere and then jump.
    FormLook::CentreOnScreen(TheWelcome());
    TheWelcome()->show();
}
