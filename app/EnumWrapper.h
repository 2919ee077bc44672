// Enumerations shared by the QML documents and the models.
#pragma once

#include <QObject>

inline namespace HuemaroApp {

class EnumWrapper : public QObject {
    Q_OBJECT
public:
    enum IccVersion {
        IccVersion_2 = 0,
        IccVersion_4 = 1
    };
    Q_ENUM(IccVersion)

    // The reminder period in weeks.
    enum Reminder {
        Reminder_Never = 0,
        Reminder_EveryWeek = 1,
        Reminder_Every2Weeks = 2,
        Reminder_EveryMonth = 4
    };
    Q_ENUM(Reminder)

    // The colorimeter's calibration matrix ("CalibrationType" of a display record).
    enum CalMatrix {
        UNKNONW = -1,
        WHITE_LED = 0,
        CCFL = 1
    };
    Q_ENUM(CalMatrix)

    explicit EnumWrapper(QObject* parent = nullptr);
};

} // namespace HuemaroApp
