// The jobs page on a real X server, as a person sees it. These cases run
// only with CW_TEST_SCREEN (the "screen" label).
#include "JobListTestSupport.h"
#include "TestScreen.h"
#include "kit/RunOnMainThread.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

using namespace JobListTest;

namespace {

class Screen : public JobsPage {
protected:
    void SetUp() override {
        if (!Kit::HasDisplay()) GTEST_SKIP() << "no X server";
        JobsPage::SetUp();
    }
};

// The share of the pixels of area on shot that are of colour.
double Share(const QImage& shot, QRect area, QColor colour) {
    int hits = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) hits += shot.pixelColor(x, y) == colour ? 1 : 0;
    return area.isEmpty() ? 0.0 : static_cast<double>(hits) / (area.width() * area.height());
}

// Whether area on shot holds a dark pixel (the letters of a cell).
bool HasText(const QImage& shot, QRect area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (shot.pixelColor(x, y).lightness() < 90) return true;
    return false;
}

TEST_F(Screen, TheFilledJobListShowsEveryJobAndTheSelectedRow) {
    Put("Daily.xml", JobText("Daily"));
    Put("Offsite Copy.xml", JobText("Offsite Copy", "Incremental", "1.5 MB"));
    Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tabs.get()));
    ASSERT_TRUE(WaitFor([&] { return Rows().size() == 2; }));
    list->setCurrentItem(list->topLevelItem(0));
    // Selecting a row opens its job in the editor.
    ASSERT_TRUE(WaitFor([&] {
        return Registry()->Get("backup/current_job") == Core::MReference<Core::IObject>(jobs->FindChild("Daily"));
    }));

    const QPoint origin = tabs->geometry().topLeft() - tabs->frameGeometry().topLeft() +
                          list->viewport()->mapTo(tabs.get(), QPoint(0, 0));
    const QRect first = list->visualItemRect(list->topLevelItem(0)).translated(origin);
    const QRect second = list->visualItemRect(list->topLevelItem(1)).translated(origin);
    const QColor highlight = list->palette().color(QPalette::Active, QPalette::Highlight);
    QImage shot;
    ASSERT_TRUE(WaitFor([&] {
        shot = TestScreen::Shoot(tabs.get(), "jobs_filled_list");
        return !shot.isNull() && Share(shot, first, highlight) > 0.5;
    }));
    EXPECT_LT(Share(shot, second, highlight), 0.1);
    EXPECT_TRUE(HasText(shot, second));
    EXPECT_FALSE(form->findChild<QLabel*>("no_jobs")->isVisible());
    EXPECT_EQ(list->topLevelItem(1)->text(1).toStdString(), "1.5 MB");
}

TEST_F(Screen, ADeleteAnsweredWithOkRemovesTheJobAndItsFileAtTheSave) {
    Put("Daily.xml", JobText("Daily"));
    Put("Weekly.xml", JobText("Weekly"));
    Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tabs.get()));
    ASSERT_TRUE(WaitFor([&] { return Rows().size() == 2; }));
    list->setCurrentItem(list->topLevelItem(0));
    ASSERT_TRUE(WaitFor([&] { return Registry()->Get("backup/current_job").IsValid(); }));
    // The person answers the question with Enter once it is up.
    QTimer answer;
    bool answered = false;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            QTest::keyClick(box, Qt::Key_Return);
            answered = true;
        }
    });
    answer.start(50);
    Command("delete");
    EXPECT_TRUE(answered);
    EXPECT_FALSE(jobs->FindChild("Daily").IsValid());
    EXPECT_TRUE(std::filesystem::exists(Path("Daily.xml")));
    Command("save");
    EXPECT_FALSE(std::filesystem::exists(Path("Daily.xml")));
    EXPECT_TRUE(std::filesystem::exists(Path("Weekly.xml")));
    EXPECT_TRUE(WaitFor([&] { return Rows() == std::vector<std::string>{"Weekly"}; }));
}

}  // namespace
