// Installing a display's profile and loading calibration curves into the
// display's video card, through the profile-building engine. Displays are
// numbered as the engine numbers them.
#pragma once

#include "VideoCardCurves.h"

#include <QObject>
#include <QString>
#include <QVector>

inline namespace HuemaroApp {

class DisplayProfileUtil : public QObject {
    Q_OBJECT
public:
    // A profile's curves: red, green and blue, 256 entries each.
    static constexpr int kLutEntries = VideoCardCurves::kEntries;

    // Installs and activates the profile for the display and loads its curves.
    // An empty path installs nothing and answers true. On failure errorText
    // says why.
    static bool installProfile(const QString& profilePath, int displayIndex, QString& errorText);
    static bool loadLutsFromProfile(const QString& profilePath, int displayIndex);
    // True with exactly kLutEntries entries; entries stay as they were otherwise.
    static bool readLutsFromProfile(const QString& profilePath, QVector<quint16>& entries);
    // Fewer than kLutEntries entries are refused without calling the engine.
    static bool setLuts(int displayIndex, const QVector<quint16>& entries);
    static bool setLinearLuts(int displayIndex);

private:
    DisplayProfileUtil() = default;
};

} // namespace HuemaroApp
