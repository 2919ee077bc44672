// The tray program's version: major, minor, build and a fourth part.
#pragma once

#include <QString>

inline namespace HuemaroTray {

class AppVersion {
public:
    AppVersion(int major, int minor, int build, int fourth);

    // "major.minor.build"; the fourth part is not shown.
    QString toString() const;

    int majorPartValue() const { return majorPart; }
    int minorPartValue() const { return minorPart; }
    int buildPartValue() const { return buildPart; }
    int fourthPartValue() const { return fourthPart; }

private:
    int majorPart;
    int minorPart;
    int buildPart;
    int fourthPart;
};

} // namespace HuemaroTray
