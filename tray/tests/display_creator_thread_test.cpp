// The ambient rebuild worker against a helper whose rebuild the test holds
// and releases: the order of its signals, a restart during a pass and a quit
// during a pass.
#include "Common/BrumoTrayAppHelper.h"
#include "Common/BrumoTrayLogger.h"
#include "Common/DisplayCreatorThread.h"
#include "TestApplication.h"

#include <QEventLoop>
#include <QMutex>
#include <QSemaphore>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Records each rebuild; with the gate closed, a rebuild waits until the test
// opens it. Display 1 fails.
class GatedHelper : public BrumoTrayAppHelper {
public:
    explicit GatedHelper(BrumoTrayLogger* log)
        : BrumoTrayAppHelper(log)
    {
    }

    bool updateProfileWithAmbient(double lux, int displayIndex) override
    {
        {
            QMutexLocker locker(&mutex);
            calls.emplace_back(lux, displayIndex);
        }
        entered.release();
        if (gated)
            gate.acquire();
        return displayIndex != 1;
    }

    std::vector<std::pair<double, int>> rebuilds()
    {
        QMutexLocker locker(&mutex);
        return calls;
    }

    bool gated = false;
    QSemaphore entered;
    QSemaphore gate;

private:
    QMutex mutex;
    std::vector<std::pair<double, int>> calls;
};

// The GUI thread's side: what the tray's slots saw, in order.
class Recorder : public QObject {
public:
    void started(int monitor)
    {
        QMutexLocker locker(&mutex);
        events << QStringLiteral("started %1").arg(monitor);
    }
    void finished(bool success, int monitor)
    {
        QMutexLocker locker(&mutex);
        events << QStringLiteral("finished %1 %2").arg(success).arg(monitor);
    }
    QStringList seen()
    {
        QMutexLocker locker(&mutex);
        return events;
    }

private:
    QMutex mutex;
    QStringList events;
};

class RebuildThread : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureTestApplication();
        log = std::make_unique<BrumoTrayLogger>(QStringLiteral("ThreadTest.txt"));
        helper = std::make_unique<GatedHelper>(log.get());
        thread = std::make_unique<DisplayCreatorThread>(helper.get());
    }

    // The tray's wiring: each emission waits for the GUI thread's slot.
    void connectAsTheTray()
    {
        QObject::connect(thread.get(), &DisplayCreatorThread::sgUpdatedProfileWithAmbientStarted, &recorder,
                         &Recorder::started, Qt::BlockingQueuedConnection);
        QObject::connect(thread.get(), &DisplayCreatorThread::sgUpdatedProfileWithAmbientFinished, &recorder,
                         &Recorder::finished, Qt::BlockingQueuedConnection);
    }

    // Runs on the worker as each started signal is emitted, before the
    // tray's blocking slot.
    void connectBeforeTheTray()
    {
        QObject::connect(thread.get(), &DisplayCreatorThread::sgUpdatedProfileWithAmbientStarted,
                         [this](int) { emitting.release(); });
    }

    // Runs the GUI thread's event loop until the pass has ended.
    void runUntilFinished()
    {
        QEventLoop loop;
        QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        if (thread->isRunning())
            loop.exec();
        thread->wait();
    }

    std::unique_ptr<BrumoTrayLogger> log;
    std::unique_ptr<GatedHelper> helper;
    Recorder recorder;
    QSemaphore emitting;
    std::unique_ptr<DisplayCreatorThread> thread;
};

TEST_F(RebuildThread, AnEmptySetGivesAPassThatEmitsNothing)
{
    connectAsTheTray();
    thread->startWithAmbient(250.0, {});
    runUntilFinished();
    EXPECT_TRUE(recorder.seen().isEmpty());
    EXPECT_TRUE(helper->rebuilds().empty());
}

TEST_F(RebuildThread, EachDisplayIsStartedAndFinishedBeforeTheNext)
{
    connectAsTheTray();
    const QSet<int> displays{0, 1};
    thread->startWithAmbient(250.6, displays);
    runUntilFinished();

    // The set's own order, the helper's result in each finished signal.
    QStringList expected;
    for (const int index : displays)
        expected << QStringLiteral("started %1").arg(index)
                 << QStringLiteral("finished %1 %2").arg(index != 1).arg(index);
    EXPECT_EQ(recorder.seen(), expected);
    const auto rebuilds = helper->rebuilds();
    ASSERT_EQ(rebuilds.size(), 2u);
    for (const auto& [lux, index] : rebuilds)
        EXPECT_EQ(lux, 250.6) << index;
}

TEST_F(RebuildThread, StartsDuringAPassBecomeOnePendingRequest)
{
    helper->gated = true;
    thread->startWithAmbient(250.0, {0});
    helper->entered.acquire();
    thread->startWithAmbient(300.0, {1});
    thread->startWithAmbient(400.0, {2});
    helper->gate.release(3);
    thread->wait();

    // The first pass, then one more with the latest level for both displays.
    const auto rebuilds = helper->rebuilds();
    ASSERT_EQ(rebuilds.size(), 3u);
    EXPECT_EQ(rebuilds[0], std::make_pair(250.0, 0));
    EXPECT_EQ(rebuilds[1].first, 400.0);
    EXPECT_EQ(rebuilds[2].first, 400.0);
    EXPECT_EQ((QSet<int>{rebuilds[1].second, rebuilds[2].second}), (QSet<int>{1, 2}));

    // Idle again: the next start runs a pass of its own.
    thread->startWithAmbient(500.0, {3});
    helper->gate.release();
    thread->wait();
    ASSERT_EQ(helper->rebuilds().size(), 4u);
    EXPECT_EQ(helper->rebuilds()[3], std::make_pair(500.0, 3));
}

TEST_F(RebuildThread, AStopDuringAPassEndsItAfterTheCurrentDisplay)
{
    helper->gated = true;
    thread->startWithAmbient(250.0, {0, 1, 2});
    helper->entered.acquire();
    thread->startWithAmbient(300.0, {4});

    // The rebuild is held, so the bound runs out; nothing is pending after it.
    EXPECT_FALSE(thread->stop(50));
    EXPECT_TRUE(thread->isRunning());
    helper->gate.release();
    EXPECT_TRUE(thread->stop(-1));
    EXPECT_EQ(helper->rebuilds().size(), 1u);

    // A start after a stop that ran out: the stopped pass ends, the new one runs.
    thread->startWithAmbient(250.0, {0, 1, 2});
    helper->entered.acquire();
    EXPECT_FALSE(thread->stop(50));
    thread->startWithAmbient(300.0, {5});
    helper->gate.release(2);
    thread->wait();
    const auto rebuilds = helper->rebuilds();
    ASSERT_EQ(rebuilds.size(), 3u);
    EXPECT_EQ(rebuilds[2], std::make_pair(300.0, 5));
}

TEST_F(RebuildThread, AStopWhileTheWorkerWaitsForTheGuiThreadDoesNotDeadlock)
{
    connectBeforeTheTray();
    connectAsTheTray();
    thread->startWithAmbient(250.0, {0, 1, 2});
    // The worker's first emission now waits for this thread, which runs no
    // event loop: the stop delivers it, and the pass ends after that display.
    emitting.acquire();
    EXPECT_TRUE(thread->stop(60000));
    EXPECT_FALSE(thread->isRunning());
    EXPECT_EQ(helper->rebuilds().size(), 1u);
    EXPECT_EQ(recorder.seen().size(), 2);
}

TEST_F(RebuildThread, DeletingTheThreadDuringAPassWaitsForTheDisplayBeingRebuilt)
{
    connectBeforeTheTray();
    connectAsTheTray();
    thread->startWithAmbient(250.0, {0, 1, 2});
    emitting.acquire();
    thread.reset();
    EXPECT_EQ(helper->rebuilds().size(), 1u);
}

} // namespace
