// The tray's product variants as chosen from the program's own file name, and
// what each variant names: its settings scope, version text, icons, balloon
// title and the programs its menu starts. Pure functions of the product id.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

inline namespace HuemaroTray {

namespace ProductChoice {

struct Variant {
    int productId;
    int deviceType; // a MeasurementDevice code, -1 for none
};

inline constexpr int kHuemaroBellun = 11;
inline constexpr int kVelarin = 4;

// The first product key contained (case-sensitively) in the program name,
// in a fixed order; none when no key matches.
std::optional<Variant> variantForProgramName(const QString& programName);

QString applicationName(int productId);
QString organisationName(int productId);
QString productVersionText(int productId);
// The four icon files (start, all current, unused, attention), each with a
// leading "/", to be put behind the images folder.
QStringList trayIconFiles(int productId);
// Untranslated; the tray translates it with the comment "BallonMessage title".
const char* attentionTitle(int productId);
// The program that "launch display calibration" starts; empty for none.
QString displayCalibrationProgram(int productId);
// The palette program, relative to the tray's folder; empty for none.
QString palettesProgram(int productId);

} // namespace ProductChoice

} // namespace HuemaroTray
