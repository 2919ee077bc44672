// A preference model's sampling runs over a light source of the test's own
// whose readiness the test sets: retries while the source is busy do not
// pile up, a one-off run asks for every display's rebuild at its average,
// and a source that stops being ready cancels the run.
#include "Source/BrumoPreferencesModel.h"
#include "Common/BrumoTrayAppHelper.h"
#include "Common/BrumoTrayLogger.h"
#include "device/IAmbientLightAwareSensorManagerEvents.h"
#include "TestApplication.h"
#include "huemaro_test/EventuallyQt.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

class SettableSource : public IAmbientLightAwareSensorManagerEvents {
public:
    void start() override {}
    void stop() override {}
    bool isSupported() override { return true; }
    bool isReady() override { return ready; }
    bool isInPosition() override { return true; }
    bool hasSensors() override { return true; }
    void measure() override {}

    bool ready = false;
};

class ModelSampling : public ::testing::Test {
protected:
    void SetUp() override { ensureTestApplication(); }

    SettableSource source;
    BrumoTrayLogger log{QStringLiteral("ModelSamplingTest.txt")};
    BrumoTrayAppHelper helper{&log};
};

TEST_F(ModelSampling, RetriesWhileTheSourceIsBusyDoNotPileUp)
{
    BrumoPreferencesModel model(&log, &helper, 3, &source);
    // Retries fall due at once: piled-up ones would all run in the first
    // turn of the event loop that runs one.
    model.setNotReadyRetryInterval(0);
    QSignalSpy requests(&model, &BrumoPreferencesModel::sgAmbientMeasurementRequest);
    // Three expiries find the source busy; one retry is pending, not three.
    for (int i = 0; i < 3; ++i)
        model.onMeasureAmbientLightOnTimer();
    EXPECT_EQ(requests.count(), 0);
    source.ready = true;
    ASSERT_TRUE(huemaro_test::eventuallyQt([&] { return requests.count() > 0; }));
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(requests.count(), 1);
    EXPECT_TRUE(model.isMeasuring());
}

TEST_F(ModelSampling, AOneOffRunAsksForEveryDisplaysRebuildAtItsAverage)
{
    source.ready = true;
    BrumoPreferencesModel model(&log, &helper, 3, &source);
    QSignalSpy all(&model, &BrumoPreferencesModel::sgReProfileAll);
    QSignalSpy finished(&model, &BrumoPreferencesModel::sgModelFinishedMeasuring);
    QSignalSpy texts(&model, &BrumoPreferencesModel::sgAmbientStringChanged);
    emit source.sgMeasurementReceived(500.0f); // outside a run: not taken
    model.measureAmbientLightNow();
    for (float lux : {100.7f, 120.0f, 95.5f})
        emit source.sgMeasurementReceived(lux);
    ASSERT_EQ(all.count(), 1);
    EXPECT_NEAR(all.first().first().toDouble(), 316.2 - 120 - 95, 1e-4); // the extremes cut toward zero
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(texts.count(), 3);
    EXPECT_EQ(texts.first().at(1).toString(), QStringLiteral("Updating display profile..."));
    EXPECT_FALSE(model.isMeasuring());
}

TEST_F(ModelSampling, ASourceNoLongerReadyCancelsTheRun)
{
    source.ready = true;
    BrumoPreferencesModel model(&log, &helper, 3, &source);
    QSignalSpy finished(&model, &BrumoPreferencesModel::sgModelFinishedMeasuring);
    QSignalSpy all(&model, &BrumoPreferencesModel::sgReProfileAll);
    model.measureAmbientLightNow();
    emit source.sgMeasurementReceived(100.0f);
    source.ready = false;
    emit source.sgDeviceStatusChanged();
    EXPECT_FALSE(model.isMeasuring());
    EXPECT_EQ(finished.count(), 1);
    // The run starts afresh: the sample before the cancel does not count.
    source.ready = true;
    model.measureAmbientLightNow();
    emit source.sgMeasurementReceived(200.0f);
    emit source.sgMeasurementReceived(200.0f);
    EXPECT_EQ(all.count(), 0);
    emit source.sgMeasurementReceived(200.0f);
    ASSERT_EQ(all.count(), 1);
    EXPECT_DOUBLE_EQ(all.first().first().toDouble(), 200.0);

    // No source: nothing ever samples.
    BrumoPreferencesModel alone(&log, &helper, 3);
    QSignalSpy requests(&alone, &BrumoPreferencesModel::sgAmbientMeasurementRequest);
    alone.measureAmbientLightNow();
    alone.onMeasureAmbientLightOnTimer();
    EXPECT_EQ(requests.count(), 0);
}

} // namespace
