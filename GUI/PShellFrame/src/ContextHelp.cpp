/*
 * Finds the help page for the control in use and shows it in one reused browser window.
 * ShowHelpFor reads the help map and the registry's current page and control, HelpContextId turns
 * them into a number by trying keys from the control out to the section, and CallHtmlHelp opens
 * the page of that number. Each failure on the way leads to a more general page, at last the
 * index. OpenManual is separate and hands the PDF to the desktop's viewer.
 */
#include "ContextHelp.h"

#include "DockTabForm.h"
#include "FormLook.h"
#include "kit/NameValueText.h"

#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "Platform/FileIO.h"
#include "Platform/ProcessLauncher.h"
#include "Uitools.h"
#include "kit/RunOnMainThread.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace Frame {

namespace {

constexpr char kManualMessage[] =
    "The User Manual cannot be viewed because no Acrobat viewer is installed.  Click on the following link to "
    "install <a href=\"https://get.adobe.com/reader/\">Acrobat Reader</a>.";

QPointer<QTextBrowser>& Browser() {
    static QPointer<QTextBrowser> browser;
    return browser;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Accepts the text only if from_chars consumes it whole: "12" gives 12, while "12a", " 12", an
// empty text or a number too large for int gives 0, which callers read as no id.
int WholeNumber(std::string_view text) {
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size() && !text.empty() ? number : 0;
}

// The closing space is part of the key, so a map name matches only if it ends in that space too.
std::string Key(std::string text) {
    std::replace(text.begin(), text.end(), '/', '_');
    return text + " ";
}

std::string ProgramFile(const char* relative) { return std::string(Core::GetAppPath()) + relative; }

std::string RegistryString(const std::string& name) {
    return std::string(Core::GetObjectRegistry()->GetString(Core::MString(name)).view());
}

}  // namespace

// Page "backup/files" with control "tree" gives "tree ", "backup_files_tree ", "backup_files " and
// "backup ", in the order they are tried. A page without a slash has an empty section, whose key
// is a single space.
std::vector<std::string> HelpKeys(std::string_view page, std::string_view control) {
    const std::string pageText(page);
    const std::string section = pageText.substr(0, pageText.find('/') == std::string::npos ? 0 : pageText.find('/'));
    return {Key(std::string(control)), Key(pageText + "/" + std::string(control)), Key(pageText), Key(section)};
}

int HelpContextId(std::string_view mapText, std::string_view page, std::string_view control) {
    const std::vector<Kit::NameValue> lines = Kit::ParseNameValueText(mapText);
    const std::vector<std::string> keys = HelpKeys(page, control);
    for (size_t k = 0; k < keys.size(); ++k) {
        const std::string wanted = Lower(keys[k]);
        int id = 0;
        // The first line with the wanted name decides for this key, even when its value is no
        // number; the search then moves on to the next key, not to a later duplicate.
        for (const Kit::NameValue& line : lines) {
            if (Lower(line.name) != wanted) continue;
            // Spaces around the value are forgiven for the two keys that hold the control; for the
            // page and section keys they make the id 0.
            id = WholeNumber(k < 2 ? Trimmed(line.value) : std::string_view(line.value));
            break;
        }
        if (id != 0) return id;
    }
    return 0;
}

QWidget* HelpWindow() { return Browser().data(); }

QWidget* CallHtmlHelp(QWidget* owner, int command, int data) {
    const QString folder = QString::fromStdString(ProgramFile("help/"));
    const QString index = folder + "index.html";
    if (!QFileInfo::exists(index)) {
        QMessageBox box(QMessageBox::Critical, "Error", "Cannot use the html help!", QMessageBox::Ok, owner);
        // exec() blocks until someone answers, so without a display the message goes to the log
        // instead.
        if (Kit::HasDisplay()) box.exec();
        else Core::LogError(65218034, "Cannot use the html help!");
        return nullptr;
    }
    QString page = index;
    if (command == kHelpContext) {
        const QString wanted = folder + QString::number(data) + ".html";
        // Id 42 opens help/42.html if it exists; otherwise the index stays.
        if (QFileInfo::exists(wanted)) page = wanted;
    }
    QPointer<QTextBrowser>& browser = Browser();
    if (browser.isNull()) {
        browser = new QTextBrowser(DockTab());
        // The parent would make the browser a child inside the main window; this flag keeps it a
        // window of its own.
        browser->setWindowFlags(Qt::Window);
        browser->setObjectName("HelpWindow");
        browser->setWindowTitle("Cairnstow 2.0 Help");
        browser->setOpenExternalLinks(true);
        browser->resize(640, 480);
        // Over the middle of the main window, which keeps its menu bar in
        // sight; in the middle of the screen while there is none on it.
        const QWidget* main = MainWindow();
        if (main != nullptr && main->isVisible()) {
            QRect place = browser->frameGeometry();
            place.moveCenter(main->frameGeometry().center());
            browser->move(place.topLeft());
        } else {
            FormLook::CentreOnScreen(browser);
        }
    }
    browser->setSearchPaths({folder});
    browser->setSource(QUrl::fromLocalFile(page));
    browser->show();
    browser->raise();
    return browser;
}

void ShowHelpFor(QWidget* owner) {
    int id = 0;
    // A missing or unreadable map ends in the same handler as any other exception, so help still
    // opens, at the index.
    try {
        Core::Platform::FileDescriptor map(::open(ProgramFile("Doc/Cairnstow_Help.map").c_str(), O_RDONLY | O_CLOEXEC));
        std::string text;
        if (!map.IsOpen() || Core::Platform::ReadAll(map.Get(), text) != 0) throw Core::Exception("no help map");
        const std::string page = RegistryString(Core::RegistryNames::kCurrentPage);
        const std::string control = RegistryString(page + Core::RegistryNames::kCurrentControlSuffix);
        id = HelpContextId(text, page, control);
    } catch (...) {
        id = 0;
    }
    if (id != 0)
        CallHtmlHelp(owner, kHelpContext, id);
    else
        CallHtmlHelp(owner, kHelpDisplayTopic, 0);
}

void ShowContextHelp() { ShowHelpFor(DockTab()); }

void OpenManual() {
    const std::string manual = ProgramFile("Doc/manual.pdf");
    bool opened = false;
    if (QFileInfo::exists(QString::fromStdString(manual))) {
        Core::Platform::ChildProcess viewer = Core::Platform::ChildProcess::Start({"xdg-open", manual});
        // Tells only whether the launcher started; if xdg-open then finds no viewer, no message
        // appears here.
        opened = viewer.Started();
        viewer.Detach();
    }
    if (!opened) UiCommon::cwShowMessage(Core::MString(kManualMessage));
}

}  // namespace Frame
