// One display as the profile-building engine reports it, for the QML (the list
// in the context property "myModel").
#pragma once

#include "EnumWrapper.h"

#include <QObject>
#include <QString>

inline namespace HuemaroApp {

class DisplayInfo : public QObject {
    Q_OBJECT
    // Enumeration properties name their type as the meta-type system does, with
    // the program's namespace, so that QML can read and write them.
    Q_PROPERTY(QString displayName READ displayName NOTIFY displayNameChanged)
    Q_PROPERTY(HuemaroApp::EnumWrapper::CalMatrix calibrationType READ calibrationType WRITE setCalibrationType NOTIFY
                   calibrationTypeChanged)
    Q_PROPERTY(HuemaroApp::EnumWrapper::CalMatrix recommendedcalibrationType READ recommendedCalibrationType WRITE
                   setRecommendedCalibrationType NOTIFY recommendedCalTypeChanged)
public:
    struct Fields {
        QString displayName;
        int displayId = 0;
        bool isPrimary = false;
        bool isAppleDisplay = false;
        QString hardwareId;
        // The X output the display is shown on: the name Qt gives its screen.
        QString outputName;
        int calibrationType = EnumWrapper::UNKNONW;
        int recommendedCalibrationType = EnumWrapper::UNKNONW;
    };

    explicit DisplayInfo(const Fields& fields);

    QString displayName() const { return values.displayName; }
    int displayId() const { return values.displayId; }
    bool isPrimary() const { return values.isPrimary; }
    bool isAppleDisplay() const { return values.isAppleDisplay; }
    QString hardwareId() const { return values.hardwareId; }
    QString outputName() const { return values.outputName; }

    EnumWrapper::CalMatrix calibrationType() const;
    // Stores and signals, also when the value is unchanged.
    void setCalibrationType(EnumWrapper::CalMatrix type);
    EnumWrapper::CalMatrix recommendedCalibrationType() const;
    void setRecommendedCalibrationType(EnumWrapper::CalMatrix type);

signals:
    void displayNameChanged();
    void calibrationTypeChanged();
    void recommendedCalTypeChanged();

private:
    Fields values;
};

} // namespace HuemaroApp
