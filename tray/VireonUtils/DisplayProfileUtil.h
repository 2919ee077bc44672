// Installing a rebuilt display profile and loading its calibration curves,
// through the engine's one install path (the calibration program's). The
// curves of a profile made by this product are read before anything is
// installed, so a profile whose curves cannot be read never replaces the
// display's profile. Displays are numbered as the engine numbers them.
#pragma once

#include <QObject>
#include <QString>
#include <QVector>

inline namespace HuemaroTray {

class DisplayProfileUtil : public QObject {
    Q_OBJECT
public:
    // True when the profile is installed, active for the display and, when
    // this product made it, its curves are in the video card. An empty path
    // installs nothing and is true. On failure errorText says why.
    static bool installAndActivateDisplayProfile(const QString& profilePath, int displayIndex, QString& errorText);
    // Loads the curves of a profile made by this product (another maker's
    // profile is left alone and true); false for a profile that cannot be opened.
    static bool loadProfileCurves(const QString& profilePath, int displayIndex);
    static bool extractCurves(const QString& profilePath, QVector<quint16>& curves);
    static bool setCurves(int displayIndex, const QVector<quint16>& curves);

private:
    DisplayProfileUtil() = default;
};

} // namespace HuemaroTray
