// The calibration program's record manager in a process of its own, for the
// tests of the records that both programs share. Commands:
//   run <display> <profile path> <ISO date> <calibration type> <reminder days>
//       writes what a profiling run and a settings save write
//   mark <display>...   marks the connected displays as at start-up
//   read <display>      prints "calibrationType=<n>" and one "name=<display>"
//                       line per record
//   many <prefix> <n>   writes n records <prefix>0 ... one after the other
#include "DeviceProfileRecordManager.h"
#include "ProfileRecordLayout.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <memory>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments().mid(1);
    if (args.isEmpty())
        return 2;
    DeviceProfileRecordManager* records = DeviceProfileRecordManager::instance();
    QTextStream out(stdout);
    const QString command = args.at(0);
    if (command == QLatin1String("run") && args.size() == 6) {
        const QString display = args.at(1);
        records->setDisplayValue(QLatin1String(ProfileRecord::kProfileFilename), args.at(2), display);
        records->setDisplayValue(QLatin1String(ProfileRecord::kProfileCreatedDate), args.at(3), display);
        records->setDisplayValue(QLatin1String(ProfileRecord::kCalibrationType), args.at(4).toInt(), display);
        records->setDisplayValue(QLatin1String(ProfileRecord::kReminder), args.at(5).toInt(), display);
        return 0;
    }
    if (command == QLatin1String("mark")) {
        std::vector<std::unique_ptr<QObject>> displays;
        QList<QObject*> list;
        for (const QString& name : args.mid(1)) {
            displays.push_back(std::make_unique<QObject>());
            displays.back()->setProperty("displayName", name);
            list << displays.back().get();
        }
        records->updateConnectedDisplays(list);
        return 0;
    }
    if (command == QLatin1String("read") && args.size() == 2) {
        out << "calibrationType=" << records->displayRecord(args.at(1)).calibrationType << '\n';
        for (const QString& name : records->displayNames())
            out << "name=" << name << '\n';
        return 0;
    }
    if (command == QLatin1String("many") && args.size() == 3) {
        for (int i = 0; i < args.at(2).toInt(); ++i)
            records->setDisplayValue(QLatin1String(ProfileRecord::kReminder), i, args.at(1) + QString::number(i));
        return 0;
    }
    return 2;
}
