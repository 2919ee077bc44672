// Calibration curves between profiles and the video card, as both programs
// move them: 768 16-bit entries, the red, green and blue 256-entry curves one
// after the other. Displays are numbered as the profile-building engine
// numbers them.
#pragma once

#include <QString>
#include <QVector>

namespace VideoCardCurves {

inline constexpr int kEntries = 768;

// The profile's 'vcgt' curves; true only with exactly kEntries entries, and
// entries stay as they were otherwise.
bool extract(const QString& profilePath, QVector<quint16>& entries);
// Fewer than kEntries entries are refused without calling the engine.
bool load(int displayIndex, const QVector<quint16>& entries);

} // namespace VideoCardCurves
