#pragma once

#include <QString>

class QTranslator;

inline namespace HuemaroApp {

// "<baseName>_<system locale>", for example "HuemaroLite_de_DE".
QString translationFileName(const QString& baseName);

// Loads the program's translation from "Translations" beside the program and
// installs the translator, also when nothing was found (then the program
// runs untranslated and a debug message says so).
void installTranslation(QTranslator& translator);

} // namespace HuemaroApp
