// The colour table of forms: reading "colors.ini", looking keys up, the list
// of keys it writes, and forms recoloured from it.
#include "ColorTranslator.h"
#include "JobTestSupport.h"
#include "TempFolder.h"
#include "kit/CollapsiblePanel.h"
#include "kit/ColourTabWidget.h"
#include "kit/ObjectNames.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

namespace {

using Kit::MakeNamed;
using UiCommon::TColor;

// Red sits in the lowest byte: Rgb(10, 20, 30) is 10 + 5120 + 1966080 = 1971210.
constexpr TColor Rgb(int red, int green, int blue) { return red + 256 * green + 65536 * blue; }
// None of the table colours expected in the lookup cases equals this one, so an answer that fell
// through to the default cannot pass for a found one.
constexpr TColor kDefault = Rgb(1, 1, 1);

// The name becomes the test's suffix, so it must be unique and made of letters and digits. The
// pointers are borrowed and must stay valid until the tests have run.
struct LookupCase {
    const char* name;
    const char* table;
    const char* key;
    TColor expected;
};

// GoogleTest finds this by argument type and prints the case's name in messages instead of the
// struct's raw bytes.
void PrintTo(const LookupCase& lookup, std::ostream* out) { *out << lookup.name; }

class ColorLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ColorLookup, GivesTheColourTheTableMeans) {
    // Lookups record keys in the translator, so each case starts with a fresh one.
    UiCommon::VCLColorTranslator colours;
    colours.Load(GetParam().table);
    EXPECT_EQ(colours.GetColor(GetParam().key, kDefault), GetParam().expected);
}

// Eleven keys, each naming the next, the last one a colour.
std::string AliasChain(int aliases) {
    // The result has as many alias lines as asked for: with 10, K names A1 and A1 to A9 name the
    // next key, which makes ten steps to A10 = 9,8,7.
    std::string table = "K = A1\n";
    for (int i = 1; i < aliases; ++i) table += "A" + std::to_string(i) + " = A" + std::to_string(i + 1) + "\n";
    return table + "A" + std::to_string(aliases) + " = 9,8,7\n";
}
// The cases below keep only the c_str() pointers of these strings, so the strings live at
// namespace scope.
const std::string kTenAliases = AliasChain(10);
const std::string kElevenAliases = AliasChain(11);

// Numbers keep their low byte: 266 gives 10, -1 gives 255 and abc gives 0. A hex value already has
// red lowest, so 0x00FF8040 is red 0x40, green 0x80, blue 0xFF. After ten aliases the text "A11"
// is no longer looked up but read as a colour, and having neither comma nor hex prefix it gives
// 123,234,56. A path drops its last part until a key answers: Form/Panel/FillColor, Form/Panel,
// then Form.
INSTANTIATE_TEST_SUITE_P(
    Tables, ColorLookup,
    ::testing::Values(
        LookupCase{"RedGreenBlue", "Base = 10,20,30", "Base", Rgb(10, 20, 30)},
        LookupCase{"BlanksAroundNumbers", "Base =  10 , 20 ,30\t", "Base", Rgb(10, 20, 30)},
        LookupCase{"CommentCutBeforeTrimming", "  Base = 10,20,30 // dark = 1,1,1", "Base", Rgb(10, 20, 30)},
        LookupCase{"OnlyTheLowByteOfEachNumber", "Base = 266,-1,abc", "Base", Rgb(10, 255, 0)},
        LookupCase{"HexNumberIsTheValueItself", "Base = 0x00FF8040", "Base", Rgb(0x40, 0x80, 0xFF)},
        LookupCase{"BadHexNumberIsBlack", "Base = 0xZZ", "Base", Rgb(0, 0, 0)},
        LookupCase{"NeitherCommaNorHexIsTheFixedColour", "Base = clRed", "Base", Rgb(123, 234, 56)},
        LookupCase{"LaterLineWins", "Base = 1,2,3\nBase = 4,5,6", "Base", Rgb(4, 5, 6)},
        LookupCase{"KeysAreCaseSensitive", "base = 1,2,3", "Base", kDefault},
        LookupCase{"CrLfAndCrLineEnds", "A = 1,2,3\r\nB = 4,5,6\rC = 7,8,9", "C", Rgb(7, 8, 9)},
        LookupCase{"ALineWithoutEqualsIsTheEmptyKey", "10,20,30", "", Rgb(10, 20, 30)},
        LookupCase{"AliasToAnotherKey", "PanelColor = Base\nBase = 10,20,30", "PanelColor", Rgb(10, 20, 30)},
        LookupCase{"TenAliasesResolve", kTenAliases.c_str(), "K", Rgb(9, 8, 7)},
        LookupCase{"TheEleventhAliasIsTakenAsItIs", kElevenAliases.c_str(), "K", Rgb(123, 234, 56)},
        LookupCase{"APathFallsBackToItsParents", "Form = 1,2,3", "Form/Panel/FillColor", Rgb(1, 2, 3)},
        LookupCase{"TheClosestKeyWins", "Form = 1,2,3\nForm/Panel = 4,5,6", "Form/Panel/FillColor", Rgb(4, 5, 6)},
        LookupCase{"AnAliasToAnEmptyKeyFallsBack", "Form = 1,2,3\nForm/P = Nothing\nNothing =", "Form/P",
                   Rgb(1, 2, 3)},
        LookupCase{"NoKeyOnThePathGivesTheDefault", "Form = 1,2,3", "Other/Panel", kDefault}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

// A lookup records the key asked for with the colour it got, and a parent tried in vain with an
// empty value, as "Form/P = " shows. Lines of the table keep their own text, so Form stays
// 0x0A0B0C while the key below it is written as 12,11,10. Byte order puts capitals before "_",
// then small letters, then bytes above 0x7F.
TEST(ColorTable, NotesEveryKeyTriedAndListsThemInByteOrder) {
    UiCommon::VCLColorTranslator colours;
    colours.Load("a = 1,1,1\nZ = 2,2,2\n_x = 3,3,3\n\xC3\xA9 = 4,4,4\nForm = 0x0A0B0C\n");
    EXPECT_EQ(colours.GetColor("Form/P/FillColor", kDefault), Rgb(12, 11, 10));
    // A default that was handed out is recorded like a found colour, which is why Lone appears in
    // the list.
    EXPECT_EQ(colours.GetColor("Lone", Rgb(7, 7, 7)), Rgb(7, 7, 7));
    EXPECT_EQ(colours.ReferenceText(),
              "Form = 0x0A0B0C\r\n"
              "Form/P = \r\n"
              "Form/P/FillColor = 12,11,10\r\n"
              "Lone = 7,7,7\r\n"
              "Z = 2,2,2\r\n"
              "_x = 3,3,3\r\n"
              "a = 1,1,1\r\n"
              "\xC3\xA9 = 4,4,4\r\n");
}

TEST(ColorTable, ARecordedKeyAnswersItsRecordedColour) {
    UiCommon::VCLColorTranslator colours;
    // The first answer is the default itself with its top byte 0x7F. It is recorded as 51,34,17,
    // and the second lookup finds that and ignores kDefault.
    EXPECT_EQ(colours.GetColor("Form", 0x7F112233), 0x7F112233);
    EXPECT_EQ(colours.GetColor("Form", kDefault), Rgb(0x33, 0x22, 0x11));  // only the three low bytes were kept
}

// The schedule form's nesting, with Qt's own widgets in between.
struct ScheduleForm {
    // The form is held by value and the widgets hang below it; the pointers that follow are only
    // borrowed and end with it.
    QWidget form;
    QWidget* rule;
    QWidget* inner;
    QWidget* advancedHolder;
    Kit::CollapsiblePanel* advanced;
    QWidget* qtPanel;
    QGroupBox* box;
    QPlainTextEdit* memo;
    Kit::ColourTabWidget* tabs;
    Kit::ColourTabPage* tab1;
    Kit::ColourTabPage* tab2;
    Kit::PanelGroup* group;
    // The names give the key path ScheduleView/Rule/PRule/PAdvanced/Advanced, in which inner has
    // no part. The key expectations of the tests rely on this nesting.
    ScheduleForm() {
        form.setObjectName("ScheduleView");
        rule = MakeNamed<QWidget>("Rule", &form);
        inner = new QWidget(rule);  // unnamed: no level
        auto* pRule = MakeNamed<QWidget>("PRule", inner);
        advancedHolder = MakeNamed<QWidget>("PAdvanced", pRule);
        advanced = MakeNamed<Kit::CollapsiblePanel>("Advanced", advancedHolder);
        // Qt gives its internal widgets names that start with "qt_", and this one stands in for
        // them.
        qtPanel = MakeNamed<QWidget>("qt_inner", &form);
        box = MakeNamed<QGroupBox>("Box", &form);
        memo = MakeNamed<QPlainTextEdit>("Notes", &form);
        tabs = MakeNamed<Kit::ColourTabWidget>("Pages", &form);
        tab1 = MakeNamed<Kit::ColourTabPage>("Tab_1");
        tab2 = MakeNamed<Kit::ColourTabPage>("Tab_2");
        tabs->addTab(tab1, "One");
        tabs->addTab(tab2, "Two");
        group = MakeNamed<Kit::PanelGroup>("Side", &form);
    }
    // The role says which palette entry paints the background: Window for most widgets, Base for a
    // text edit.
    QColor Fill(const QWidget* widget, QPalette::ColorRole role = QPalette::Window) const {
        return widget->palette().color(role);
    }
};

// The table has a single line, so every widget's longer key has to fall back to ScheduleView. The
// trailing comment must not become part of the colour.
TEST(TranslateColors, OneFormKeyColoursEveryPanelOfTheForm) {
    UiCommon::VCLColorTranslator colours;
    colours.Load("ScheduleView = 200,220,240 // c\n");
    ScheduleForm schedule;
    const QColor sky(200, 220, 240);
    colours.Translate(&schedule.form);
    EXPECT_EQ(schedule.Fill(&schedule.form), sky);
    EXPECT_EQ(schedule.Fill(schedule.rule), sky);
    EXPECT_EQ(schedule.Fill(schedule.advancedHolder), sky);
    EXPECT_EQ(schedule.Fill(schedule.box), sky);
    EXPECT_EQ(schedule.Fill(schedule.memo, QPalette::Base), sky);
    EXPECT_EQ(schedule.advanced->Color(), sky);
    EXPECT_EQ(schedule.advanced->HoverColor(), sky);
    EXPECT_EQ(schedule.advanced->ShadowColor(), sky);
    EXPECT_EQ(schedule.tabs->ActiveColor(), sky);
    EXPECT_EQ(schedule.tab2->TabColor(), sky);
    EXPECT_EQ(schedule.group->ColorTo(), sky);
    // A child inherits its parent's palette, so its colour would prove nothing here. The fill flag
    // is off by default and shows whether Translate touched the widget.
    EXPECT_FALSE(schedule.qtPanel->autoFillBackground());  // Qt's own widgets are not recoloured
    EXPECT_FALSE(schedule.inner->autoFillBackground());

    const std::string keys = colours.ReferenceText();
    EXPECT_NE(keys.find("ScheduleView = 200,220,240\r\n"), std::string::npos);
    EXPECT_NE(keys.find("ScheduleView/Rule/PRule/PAdvanced/Advanced/FillColor = 200,220,240\r\n"), std::string::npos);
    // Tab_1 and Tab_2 both go by the key part "Tab", so the number does not appear in the list.
    EXPECT_NE(keys.find("ScheduleView/Pages/Tab/TabColor = 200,220,240\r\n"), std::string::npos);
    EXPECT_EQ(keys.find("qt_"), std::string::npos);
}

// Each property asks for its own key first. Those without a line, such as CollapsColor and
// TabBorderColor, climb to ScheduleView and get 1,1,1, while both tabs read the one line for
// Pages/Tab/TabColor.
TEST(TranslateColors, CloserKeysWinAndTabsOfOneNameShareThem) {
    UiCommon::VCLColorTranslator colours;
    colours.Load(
        "ScheduleView = 1,1,1\n"
        "ScheduleView/Rule/PRule/PAdvanced/Advanced/FillColor = 2,2,2\n"
        "ScheduleView/Rule/PRule/PAdvanced/Advanced/FillGradientTo = 3,3,3\n"
        "ScheduleView/Rule/PRule/PAdvanced/Advanced/HoverFontColor = 4,4,4\n"
        "ScheduleView/Pages/ActiveTabColor = 5,5,5\n"
        "ScheduleView/Pages/Tab/TabColor = 6,6,6\n"
        "ScheduleView/Side/GradientTo = 7,7,7\n");
    ScheduleForm schedule;
    colours.Translate(&schedule.form);
    EXPECT_EQ(schedule.advanced->Color(), QColor(3, 3, 3));  // the gradient end wins over the fill
    EXPECT_EQ(schedule.advanced->HoverFontColor(), QColor(4, 4, 4));
    EXPECT_EQ(schedule.advanced->CollapsColor(), QColor(1, 1, 1));
    EXPECT_EQ(schedule.tabs->ActiveColor(), QColor(5, 5, 5));
    EXPECT_EQ(schedule.tabs->TabBorderColor(), QColor(1, 1, 1));
    EXPECT_EQ(schedule.tab1->TabColor(), QColor(6, 6, 6));
    EXPECT_EQ(schedule.tab2->TabColor(), QColor(6, 6, 6));
    EXPECT_EQ(schedule.group->Color(), QColor(1, 1, 1));
    EXPECT_EQ(schedule.group->ColorTo(), QColor(7, 7, 7));
}

TEST(TranslateColors, WithoutATableTheFormKeepsItsColourAndLendsItToTheRest) {
    UiCommon::VCLColorTranslator colours;
    ScheduleForm schedule;
    const QColor own(90, 80, 70);
    // palette() gives read-only access, so the colour is changed in a copy that is then set on the
    // form.
    QPalette palette = schedule.form.palette();
    palette.setColor(QPalette::Window, own);
    schedule.form.setPalette(palette);
    colours.Translate(&schedule.form);
    EXPECT_EQ(schedule.Fill(&schedule.form), own);
    EXPECT_EQ(schedule.advanced->ShadowColor(), own);
    EXPECT_EQ(schedule.tabs->TabSheetBorderColor(), own);
    // Advanced is only a step on the way to its property keys. The lookups found nothing under it,
    // so it is listed with an empty value.
    EXPECT_NE(colours.ReferenceText().find("ScheduleView/Rule/PRule/PAdvanced/Advanced = \r\n"), std::string::npos);
}

// A form with a look of its own (the side bar) takes only what the table's
// lines give: the rest keeps the form's colours, recorded colours of earlier
// lookups included, and a hover caption stays readable on its bar.
TEST(TranslateHeldColors, OnlyTheTablesLinesChangeTheFormsOwnLook) {
    UiCommon::VCLColorTranslator colours;
    colours.Load("ScheduleView/Rule/PRule/PAdvanced/Advanced/HoverColor = 120,40,40\n");
    ScheduleForm schedule;
    const QColor own(90, 80, 70);
    // These starting colours differ from what the table gives, so whatever TranslateHeld leaves
    // alone can be told from what it sets.
    schedule.advanced->SetColor(Qt::white);
    schedule.advanced->SetShadowColor(own);
    schedule.advanced->SetHoverFontColor(Qt::black);
    schedule.group->SetColor(own);
    // This records ScheduleView as black. If TranslateHeld took recorded answers for lines, the
    // group and the shadow would turn black below.
    colours.GetColor("ScheduleView", 0);  // a recorded answer is no line of the table
    colours.TranslateHeld(&schedule.form);
    EXPECT_EQ(schedule.advanced->HoverColor(), QColor(120, 40, 40));
    EXPECT_EQ(schedule.advanced->HoverFontColor(), QColor(Qt::white));  // readable on the dark bar
    EXPECT_EQ(schedule.advanced->Color(), QColor(Qt::white));
    EXPECT_EQ(schedule.advanced->ShadowColor(), own);
    EXPECT_EQ(schedule.group->Color(), own);

    // Load adds to the table instead of replacing it: the HoverColor line of the first Load still
    // answers afterwards. ScheduleView now is a real line and so reaches the properties that kept
    // their colour before.
    colours.Load("ScheduleView = 200,220,240\n");  // the whole form light
    colours.TranslateHeld(&schedule.form);
    EXPECT_EQ(schedule.group->Color(), QColor(200, 220, 240));
    EXPECT_EQ(schedule.advanced->ShadowColor(), QColor(200, 220, 240));
    EXPECT_EQ(schedule.advanced->HoverColor(), QColor(120, 40, 40));  // the closer line still wins
    schedule.advanced->SetHoverColor(QColor(200, 220, 240));
    // Loading the same key again replaces 120,40,40. The caption turned white for that dark bar
    // must not stay white on the light one.
    colours.Load("ScheduleView/Rule/PRule/PAdvanced/Advanced/HoverColor = 230,230,200\n");
    colours.TranslateHeld(&schedule.form);
    EXPECT_EQ(schedule.advanced->HoverFontColor(), QColor(Qt::black));  // readable on the light bar
}

TEST(TranslateColors, NamesLoseTheirSuffixOrLeadingUnderscoreInKeys) {
    // What counts is the zero-based place of the first "_": at 0 it is dropped, at 1 the name
    // stays whole, and from 2 on the name is cut there. So "Ab_c_d" is cut at 2 and leaves "Ab".
    const struct {
        const char* name;
        const char* key;
    } cases[] = {
        {"Tab_2", "F/Tab = "},      // "_" third: the suffix goes
        {"Ab_c_d", "F/Ab = "},      // cut at the first "_"
        {"_Rule", "F/Rule = "},     // a leading "_" goes
        {"P_x", "F/P_x = "},        // "_" second: kept whole
        {"Plain", "F/Plain = "},
    };
    for (const auto& c : cases) {
        UiCommon::VCLColorTranslator colours;
        QWidget form;
        form.setObjectName("F");
        MakeNamed<QWidget>(c.name, &form);
        colours.Translate(&form);
        // The leading line break pins the key to the start of a line. There is always a line
        // before it, since the form's own key "F" sorts ahead of "F/".
        EXPECT_NE(colours.ReferenceText().find(std::string("\n") + c.key), std::string::npos) << c.name;
    }
}

// A program folder with the files the case lays out.
class ColourFiles : public ::testing::Test {
protected:
    // ColorInit is given the folder with its closing slash.
    std::string Folder() const { return folder_.Path() + "/"; }
    std::string Path(const char* name) const { return folder_ / name; }
    // GoogleTest builds a new fixture for each test, so files of one test are not seen by another.
    CoreTest::TempFolder folder_;
};

TEST_F(ColourFiles, TheKeyListIsWrittenOnlyIntoAFileThatExists) {
    CoreTest::WriteFile(Path("colors.ini"), "ScheduleView = 200,220,240 // c\r\n");
    {
        // The inner block ends the loader's life before the check, so neither the explicit save
        // nor the one in its destructor may create the file.
        UiCommon::VCLColorTranslator colours;
        UiCommon::ColorInit files(Folder(), colours);
        EXPECT_EQ(colours.GetColor("ScheduleView/Rule", kDefault), Rgb(200, 220, 240));
        files.SaveReference();
    }
    EXPECT_FALSE(std::filesystem::exists(Path("colors_r.ini")));

    // An empty file is enough to switch the list on, because only its existence counts.
    CoreTest::WriteFile(Path("colors_r.ini"), "");
    {
        UiCommon::VCLColorTranslator colours;
        // The loader is declared after the table and so is destroyed before it; its destructor
        // still reads the table to write the list.
        UiCommon::ColorInit files(Folder(), colours);
        colours.GetColor("ScheduleView/Rule", kDefault);
    }  // written when the loader goes
    EXPECT_EQ(CoreTest::ReadFile(Path("colors_r.ini")),
              "ScheduleView = 200,220,240\r\nScheduleView/Rule = 200,220,240\r\n");
}

TEST_F(ColourFiles, AFailedWriteIsLoggedAndLeavesWhatWasThere) {
    // A folder in the file's place: nothing can be renamed over it.
    std::filesystem::create_directories(Path("colors_r.ini") + "/kept");
    // The log may already hold messages of earlier tests, so only what is added after this point
    // is searched.
    const std::string before = JobTest::ErrorLog();
    {
        UiCommon::VCLColorTranslator colours;
        UiCommon::ColorInit files(Folder(), colours);
        colours.GetColor("Form", kDefault);
        // Both this call and the destructor try to write. Neither may throw or remove the folder
        // in the way.
        files.SaveReference();
    }  // and once more as the loader goes
    EXPECT_TRUE(std::filesystem::is_directory(Path("colors_r.ini") + "/kept"));
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
        EXPECT_EQ(entry.path().filename(), "colors_r.ini");  // no temporary file left
    const std::string log = JobTest::ErrorLog().substr(before.size());
    EXPECT_NE(log.find("Cannot write " + Path("colors_r.ini")), std::string::npos);
}

// The process table is shared by the whole test program and may hold keys from elsewhere. Hence
// the form name that no other test uses, and a search instead of a comparison of the full text.
TEST(TranslateColors, TheProcessTableIsTheOneTranslateColorsUses) {
    QWidget form;
    form.setObjectName("ProcessTableProbe");
    UiCommon::TranslateColors(&form);
    EXPECT_NE(UiCommon::ColorTranslator().ReferenceText().find("ProcessTableProbe = "), std::string::npos);
}

}  // namespace
