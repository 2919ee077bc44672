// The calibration program's main view as its user sees it, on the simulated
// display with the simulated colorimeter behind the device broker, worked from
// the keyboard: before a run, a whole run with its progress, the result made
// active, and a later run stopped with Escape. It checks the texts shown and saves a
// picture of each stage into build/screenshots (doc/screenshots keeps copies).
#include "MainViewDriver.h"

#include <QDir>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

using namespace MainViewDriver;

constexpr double kWaitSeconds = 120; // only a bound for a hung step
const QString kShots = QStringLiteral(HUEMARO_BINARY_DIR "/screenshots");

// The words of the models that users must never read.
const QStringList kInternalWords{QStringLiteral("stepDeviceOnScreen"), QStringLiteral("stepProfilePatches"),
                                 QStringLiteral("measuring"), QStringLiteral("waiting"), QStringLiteral("0x")};

void collectTexts(const QQuickItem* item, QStringList& texts)
{
    if (!item->isVisible())
        return;
    if (item->inherits("QQuickText"))
        texts << item->property("text").toString();
    for (const QQuickItem* child : item->childItems())
        collectTexts(child, texts);
}

// Every text the main view shows now.
QStringList shownTexts()
{
    QStringList texts;
    collectTexts(mainView()->rootObject(), texts);
    return texts;
}

// The patch number in "Measuring: patch n of 173"; -1 before the profile's patches.
int patchShown()
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("patch (\\d+) of 173")).match(text("progressText"));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

void expectNoInternalWords(const char* stage)
{
    for (const QString& shown : shownTexts())
        for (const QString& word : kInternalWords)
            EXPECT_FALSE(shown.contains(word)) << stage << ": \"" << shown.toStdString() << "\"";
}

// What the X server shows, read from its screen: grabbing the widget instead
// would render the view anew and disturb the run's wait for each patch.
void saveShot(const char* name)
{
    QDir().mkpath(kShots);
    QCoreApplication::processEvents();
    const QPixmap shown = mainView()->window()->screen()->grabWindow(0);
    EXPECT_TRUE(shown.save(kShots + QLatin1Char('/') + QLatin1String(name))) << name;
}

QString colourDirectoryProfile()
{
    return TestFiles::dataHome() + QStringLiteral("/icc/Luveno L24_D65.icm");
}

class Screenshots : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startViews(); }
};

TEST_F(Screenshots, BeforeDuringAndAfterARunWithTheTextsAUserReads)
{
    ASSERT_TRUE(huemaro_test::eventuallyQt([] { return text("instrumentState").contains(QStringLiteral("is ready")); },
                                           kWaitSeconds))
        << text("instrumentState").toStdString();
    EXPECT_EQ(text("displayState"), QStringLiteral("Luveno L24 has no profile yet."));
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("every week"))) << shownTexts().join('|').toStdString();
    expectNoInternalWords("before a run");
    saveShot("calibration-before-run.png");

    QSettings store;
    // A whole run: the progress advances, the way out is shown.
    press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(huemaro_test::eventuallyQt([] { return patchShown() >= 1; }, kWaitSeconds))
        << text("progressText").toStdString();
    const int first = patchShown();
    ASSERT_TRUE(
        huemaro_test::eventuallyQtWhileMoving([&] { return patchShown() >= first + 20; }, patchShown, kWaitSeconds));
    EXPECT_TRUE(item("stopButton")->isVisible());
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("Esc")));
    expectNoInternalWords("during a run");
    saveShot("calibration-during-run.png");

    ASSERT_TRUE(huemaro_test::eventuallyQtWhileMoving([] { return runState() == QStringLiteral("finished"); },
                                                      [] { return text("progressText"); }, kWaitSeconds))
        << text("runState").toStdString() << " at " << text("progressText").toStdString();
    EXPECT_EQ(text("runState"), QStringLiteral("The new profile Luveno L24_D65.icm is saved."));
    EXPECT_TRUE(QFile::exists(colourDirectoryProfile()));
    store.sync();
    // The reminder shown is the one stored for the tray agent.
    EXPECT_EQ(store.value(QStringLiteral("Reminder")).toInt(), 7);

    // Ctrl+A makes it active, and the view says so.
    press(Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(huemaro_test::eventuallyQt([] { return item("activeProfileText")->isVisible(); }, kWaitSeconds));
    EXPECT_EQ(text("activeProfileText"), QStringLiteral("Luveno L24_D65.icm is now the active profile of Luveno L24."));
    EXPECT_EQ(text("displayState"), QStringLiteral("Luveno L24 uses the profile Luveno L24_D65.icm."));
    // The sample picture after the run, labelled.
    ASSERT_TRUE(
        huemaro_test::eventuallyQt([] { return item("afterImage")->property("status").toInt() == 1; }, kWaitSeconds));
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("After")));
    expectNoInternalWords("after a run");
    saveShot("calibration-after-run.png");

    // The reminder is stored when it is chosen.
    press(Qt::Key_R, Qt::ControlModifier);
    store.sync();
    EXPECT_EQ(store.value(QStringLiteral("Reminder")).toInt(), 14);

    // Escape stops a run: back to the main view with the reason, nothing saved,
    // the record as it was.
    const QByteArray profileBefore = TestFiles::contents(colourDirectoryProfile());
    const QStringList colourDirectoryBefore =
        QDir(TestFiles::dataHome() + QStringLiteral("/icc")).entryList(QDir::Files);
    const QVariant createdBefore = store.value(QStringLiteral("Devices/Displays/Luveno L24/ProfileCreatedDate"));
    ASSERT_TRUE(createdBefore.isValid());
    press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(huemaro_test::eventuallyQt([] { return patchShown() >= 2; }, kWaitSeconds))
        << text("progressText").toStdString();
    press(Qt::Key_Escape);
    ASSERT_TRUE(huemaro_test::eventuallyQt([] { return runState() == QStringLiteral("waiting"); }, kWaitSeconds));
    EXPECT_EQ(text("runState"), QStringLiteral("The last run stopped: you stopped it. Nothing was saved."));
    EXPECT_TRUE(item("startButton")->isVisible());
    EXPECT_EQ(TestFiles::contents(colourDirectoryProfile()), profileBefore);
    EXPECT_EQ(QDir(TestFiles::dataHome() + QStringLiteral("/icc")).entryList(QDir::Files), colourDirectoryBefore);
    store.sync();
    EXPECT_EQ(store.value(QStringLiteral("Devices/Displays/Luveno L24/ProfileCreatedDate")), createdBefore);

    // No pointer addresses in the log.
    EXPECT_FALSE(TestFiles::contents(TestFiles::programLogPath()).contains("(0x"));
}

} // namespace
