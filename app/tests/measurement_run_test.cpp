// A whole profiling run as the QML drives it, on the real engine and the
// simulated display that has never had a profile: the profile model makes
// the new profile, the measurement sequence shows every patch and takes what
// the simulated instrument reads there, and the run ends with a saved and
// recorded profile, which then becomes the display's active one.
#include "DisplayProfileUtil.h"
#include "EngineConversion.h"
#include "MeasurementModel.h"
#include "RunErrorText.h"
#include "MeasurementModelDriver.h"
#include "ProfileModel.h"
#include "ProfileModelPrivate.h"
#include "ProfileRecordLayout.h"
#include "SimulatedProfiling.h"
#include "TestSupport.h"
#include "Utilities.h"

#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

using SimulatedProfiling::kDisplay;

QVariant recordValue(const QString& displayName, const char* key)
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(SharedNames::kOrganizationName),
                    QLatin1String(SharedNames::kApplicationName));
    return store.value(ProfileRecord::displayGroupPath(displayName) + QLatin1Char('/') + QLatin1String(key));
}

// The patch dump of a run as the log must hold it.
QString expectedDump(const QList<PatchInfo>& patches)
{
    QString dump = QStringLiteral("********* [ Display Index: %1 ] ***************** \n").arg(kDisplay);
    dump += QStringLiteral("----------RGB Values------------------- \n");
    for (int i = 0; i < patches.size(); ++i) {
        const QColor& c = patches.at(i).color;
        dump += QStringLiteral("%1\t%2\t%3\t%4\n").arg(i).arg(c.red()).arg(c.green()).arg(c.blue());
    }
    dump += QStringLiteral("----------XYZ values------------------- \n");
    for (int i = 0; i < patches.size(); ++i) {
        const PatchMeasurementData& m = patches.at(i).measurement;
        dump += QStringLiteral("%1\t%2\t%3\t%4\n")
                    .arg(QString::number(i), QString::number(m.X), QString::number(m.Y), QString::number(m.Z));
    }
    return dump;
}

TEST(MeasurementRun, AFirstProfileOfADisplayFromWhiteToTheActiveProfile)
{
    SimulatedProfiling::start();
    const QString displayName = QLatin1String(SimulatedProfiling::kDisplayName);
    ProfileModelPrivate state;
    ProfileModel profiles(&state, nullptr);
    ASSERT_TRUE(profiles.activeProfile()->path().isEmpty()) << "the display starts without a profile";

    profiles.onStartNewProfile(displayName);
    Profile* made = profiles.newProfile();
    ASSERT_NE(made, nullptr);

    MeasurementModel model;
    MeasurementModelDriver driver(model);
    QList<int> errors;
    QObject::connect(&model, &MeasurementModel::errorChanged, [&errors](int e) { errors << e; });
    int finished = 0;
    QObject::connect(&model, &MeasurementModel::sgMeasurementsFinished, [&finished] { ++finished; });
    QStringList steps;
    QObject::connect(&model, &MeasurementModel::sgMeasureStepChange, [&] { steps << model.measureStep(); });

    model.onStartMeasuring(made, kDisplay);
    EXPECT_EQ(made->referenceCount(), 2);

    // Every patch but the last one of the second batch.
    int measured = 0;
    while (!(model.measureStepNumber() == MeasurementModel::StepSecondBatch
             && model.patchIndex() == model.patches().size() - 1)
           && measured < 1000 && driver.measureAndAdvance())
        ++measured;
    ASSERT_EQ(model.state(), QStringLiteral("measuring")) << "errors: " << errors.size();
    ASSERT_EQ(model.measureStepNumber(), int(MeasurementModel::StepSecondBatch));
    EXPECT_EQ(steps, (QStringList{QStringLiteral("stepDeviceOnScreen"), QStringLiteral("stepProfilePatches"),
                                  QStringLiteral("stepProfilePatches")}));

    // Calls that arrive while the profile is handed over, built and saved
    // find the run busy and change nothing.
    auto* intruder = new Profile;
    QMetaObject::invokeMethod(
        &model,
        [&] {
            model.onStartMeasuring(intruder, kDisplay);
            handReading(model, SimulatedProfiling::measure(Qt::white));
            model.reset();
        },
        Qt::QueuedConnection);
    driver.measureShown();
    EXPECT_EQ(driver.pendingDelay(), 200);
    ASSERT_TRUE(driver.skipPause());
    ++measured;

    EXPECT_TRUE(errors.isEmpty()) << errors.first();
    EXPECT_EQ(model.state(), QStringLiteral("finished"));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(model.patchIndex(), -1);
    EXPECT_EQ(model.profile(), nullptr);
    EXPECT_EQ(made->referenceCount(), 1);
    EXPECT_EQ(intruder->referenceCount(), 1);
    intruder->release();

    // White and black, then both batches; only the batches are kept.
    const QList<PatchInfo> patches = model.patches();
    EXPECT_EQ(measured, patches.size() + 2);
    EXPECT_GT(patches.size(), 100);
    EXPECT_EQ(driver.delays.first(), 1000);
    EXPECT_EQ(driver.delays.count(200), driver.delays.size() - 1);
    for (const PatchInfo& patch : patches)
        EXPECT_TRUE(patch.measurement.isMeasured());

    EXPECT_TRUE(made->isSaved());
    EXPECT_TRUE(QFileInfo(made->path()).isFile());
    EXPECT_EQ(recordValue(displayName, ProfileRecord::kProfileFilename).toString(), made->path());
    EXPECT_TRUE(
        QDateTime::fromString(recordValue(displayName, ProfileRecord::kProfileCreatedDate).toString(), Qt::ISODate)
            .isValid());

    const QString log = QString::fromUtf8(TestFiles::contents(TestFiles::programLogPath()));
    EXPECT_TRUE(log.contains(QStringLiteral("]  INFO  ") + expectedDump(patches) + QLatin1Char('\n')));
    EXPECT_TRUE(log.contains(QStringLiteral("onStartMeasuring ignored: the profile is being finished")));
    EXPECT_TRUE(log.contains(QStringLiteral("A measurement ignored: the profile is being finished")));
    EXPECT_TRUE(log.contains(QStringLiteral("reset ignored: the profile is being finished")));

    // A measurement after the end is no patch's.
    handReading(model, SimulatedProfiling::measure(Qt::white));
    EXPECT_EQ(driver.pendingDelay(), -1);
    EXPECT_EQ(model.state(), QStringLiteral("finished"));

    // Making the new profile active installs it and loads its curves.
    int activeChanges = 0;
    QObject::connect(&profiles, &ProfileModel::sgActiveProfileChanged, [&activeChanges] { ++activeChanges; });
    profiles.setActiveProfile(made);
    EXPECT_EQ(profiles.error(), 0);
    EXPECT_EQ(activeChanges, 1);
    EXPECT_EQ(SimulatedProfiling::activeProfilePath(), made->path());
    EXPECT_EQ(profiles.activeProfile(), made);
    QVector<quint16> profileCurves;
    ASSERT_TRUE(DisplayProfileUtil::readLutsFromProfile(made->path(), profileCurves));
    QVector<quint16> cardCurves(DisplayProfileUtil::kLutEntries);
    int count = 0;
    int error = 0;
    CVGetLUTs(kDisplay, cardCurves.data(), cardCurves.size(), &count, &error);
    EXPECT_EQ(cardCurves, profileCurves);
}

// The instrument lifted off the screen during the first batch: one patch reads
// the room's dim light. The engine refuses to choose the second batch from such
// readings; the run logs its number and goes back to waiting.
TEST(MeasurementRun, ReadingsTheEngineRefusesEndTheRunWithItsNumber)
{
    SimulatedProfiling::start();
    ProfileModelPrivate state;
    ProfileModel profiles(&state, nullptr);
    profiles.onStartNewProfile(QLatin1String(SimulatedProfiling::kDisplayName));

    MeasurementModel model;
    MeasurementModelDriver driver(model);
    QList<int> errors;
    QObject::connect(&model, &MeasurementModel::errorChanged, [&errors](int e) { errors << e; });
    model.onStartMeasuring(profiles.newProfile(), kDisplay);

    PatchMeasurementData room;
    room.X = 0.40;
    room.Y = 0.42;
    room.Z = 0.45;
    int measured = 0;
    while (model.stateNumber() == MeasurementModel::Measuring && measured < 1000) {
        if (model.measureStepNumber() == MeasurementModel::StepFirstBatch && model.patchIndex() == 12)
            handReading(model, room); // a bright red of the red ramp, read off the screen
        else
            driver.measureShown();
        if (!driver.skipPause())
            break;
        ++measured;
    }

    EXPECT_EQ(model.state(), QStringLiteral("waiting"));
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors.at(0) == CV_ERR_NOT_MONOTONE || errors.at(0) == CV_ERR_OUTLIER) << errors.at(0);
    EXPECT_EQ(errors.at(1), int(RunErrorText::ErrorDeviceNotOnScreen));
    const QString log = QString::fromUtf8(TestFiles::contents(TestFiles::programLogPath()));
    EXPECT_TRUE(log.contains(QStringLiteral("The engine could not give the next targets: [%1]").arg(errors.at(0))));
}

} // namespace
