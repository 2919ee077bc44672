// Process-wide names of the calibration program.
#pragma once

inline namespace HuemaroApp {

namespace AppNames {

// The one log of the program; every part logs through the logger of this name.
inline constexpr char loggerName[] = "HuemaroBellunLogger.txt";
// Base name of the translation file ("HuemaroLite_<locale>.qm").
inline constexpr char kTranslationBaseName[] = "HuemaroLite";
// The QML module that the program registers its types in.
inline constexpr char kQmlModule[] = "com.calvora.qml";
// The program's name as users see it (its desktop entry's Name): its windows' title.
inline constexpr char kDisplayName[] = "Huemaro Bellun";
// The program's desktop entry ("<name>.desktop"), which desktops match its windows to.
inline constexpr char kDesktopFileName[] = "com.calvora.HuemaroBellun";

} // namespace AppNames

} // namespace HuemaroApp
