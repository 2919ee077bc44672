// Times the profile records of a store of n displays: the tray's due check
// (every display's connected flag, type and date through ProfileRecordStore,
// as the tray reads them each minute), the record manager's due list,
// reading every record and adding one. The store lives in a temporary
// XDG_CONFIG_HOME; the arguments after the benchmark's own are unused.
#include "Common/DeviceProfileRecordManager.h"
#include "ProfileRecordLayout.h"
#include "ProfileRecordStore.h"
#include "Common/WizardBranchData.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

// Both fillStore and ProfileRecordStore open the store by these names, and main also sets them as
// the application's names.
const QString kOrganisation = QStringLiteral("Calvora");
const QString kApplication = QStringLiteral("HuemaroBellun");

// Zero-padded to four digits so names sort by index: 7 gives "Display 0007".
QString displayName(int i)
{
    return QStringLiteral("Display %1").arg(i, 4, 10, QLatin1Char('0'));
}

// A store of exactly n display records, half of them due.
void fillStore(int n)
{
    // clear() drops the previous benchmark's records, so each store holds exactly n displays.
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication);
    store.clear();
    const QDateTime now = QDateTime::currentDateTime();
    store.setValue(QLatin1String(ProfileRecord::kReminder), 28);
    for (int i = 0; i < n; ++i) {
        store.beginGroup(ProfileRecord::displayGroupPath(displayName(i)));
        store.setValue(QLatin1String(ProfileRecord::kProfileFilename), QStringLiteral("/icc/display-%1.icc").arg(i));
        // Odd displays were profiled 60 days ago, past the 28-day reminder, and so are due; even
        // ones were profiled yesterday.
        store.setValue(QLatin1String(ProfileRecord::kProfileCreatedDate),
                       ProfileRecord::dateText(now.addDays(i % 2 ? -60 : -1)));
        store.setValue(QLatin1String(ProfileRecord::kReminder), 28);
        store.setValue(QLatin1String(ProfileRecord::kDisplayConnected), ProfileRecord::flagText(true));
        store.setValue(QLatin1String(ProfileRecord::kDisplayType), QStringLiteral("LCD"));
        store.endGroup();
    }
    // Writes the store out before the code under test opens it.
    store.sync();
}

void trayDueCheck(benchmark::State& state)
{
    fillStore(int(state.range(0)));
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state) {
        // Built inside the loop, so each check also pays for opening the store; the callback
        // ignores what it is given.
        ProfileRecordStore store(kOrganisation, kApplication, [](const QString&) {});
        store.beginGroup(QLatin1String(ProfileRecord::kDevicesGroup));
        store.beginGroup(QLatin1String(ProfileRecord::kDisplaysGroup));
        int due = 0;
        for (const QString& group : store.childGroups()) {
            store.beginGroup(group);
            // A display counts as due only if it is flagged connected (absent reads as false), has
            // a type and is past its reminder.
            if (store.flag(QLatin1String(ProfileRecord::kDisplayConnected), false)
                && !store.text(QLatin1String(ProfileRecord::kDisplayType)).isEmpty()
                && ProfileRecord::isProfileDue(store.dateTime(QLatin1String(ProfileRecord::kProfileCreatedDate)),
                                               store.integer(QLatin1String(ProfileRecord::kReminder), 0), now))
                ++due;
            store.endGroup();
        }
        benchmark::DoNotOptimize(due);
    }
    // Records n so Complexity() can fit the growth over 150, 500 and 1000 displays.
    state.SetComplexityN(state.range(0));
}

void managerDueList(benchmark::State& state)
{
    fillStore(int(state.range(0)));
    // Built once outside the loop, so only the due-list call is timed.
    DeviceProfileRecordManager manager;
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.displaysDueForReprofiling());
    state.SetComplexityN(state.range(0));
}

void readEveryRecord(benchmark::State& state)
{
    fillStore(int(state.range(0)));
    DeviceProfileRecordManager manager;
    for (auto _ : state) {
        for (const QString& name : manager.displayNames())
            benchmark::DoNotOptimize(manager.getRecord(0, name, QString()));
    }
    state.SetComplexityN(state.range(0));
}

void addOneRecord(benchmark::State& state)
{
    fillStore(int(state.range(0)));
    DeviceProfileRecordManager manager;
    DisplayBranchData branch;
    branch.created = QDateTime::currentDateTime();
    int added = 0;
    for (auto _ : state) {
        // Replaces one record: the store keeps its size.
        branch.deviceName = displayName(added++ % int(state.range(0)));
        manager.addDisplayRecord(branch);
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(trayDueCheck)->Arg(150)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(managerDueList)->Arg(150)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(readEveryRecord)->Arg(150)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(addOneRecord)->Arg(150)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

int main(int argc, char** argv)
{
    // QTemporaryDir deletes the folder when main returns. Setting XDG_CONFIG_HOME before
    // QCoreApplication makes the native settings files land there instead of in the user's
    // configuration.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(kOrganisation);
    QCoreApplication::setApplicationName(kApplication);
    // Initialize takes the benchmark's own flags out of argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
