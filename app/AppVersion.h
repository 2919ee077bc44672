// The program's version, from the project version the program was built with.
#pragma once

#include <QObject>
#include <QString>

inline namespace HuemaroApp {

class AppVersion : public QObject {
    Q_OBJECT
public:
    static AppVersion* instance();

    QString versionString() const;     // major.minor.build
    QString fullVersionString() const; // major.minor.build.revision

    unsigned majorNumber = 0;
    unsigned minorNumber = 0;
    unsigned buildNumber = 0;
    unsigned revisionNumber = 0;
    bool read = false;

private:
    AppVersion();
};

} // namespace HuemaroApp
