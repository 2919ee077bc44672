/*
 * Builds the translated names of the 22 display technologies and ties a calibration matrix's
 * internal key to a technology number. displayTechnologyNames fills one shared map on its first
 * call, under a mutex, from a table of untranslated texts. genericTypeIndex compares a key with
 * the generic matrix name MatrixListFile gives each number. CalibrationMatrixType uses that number
 * as genericType, and setInternalKey also takes the technology's name from the map.
 */
#include "vud3/DisplayTechnology.h"

#include "MatrixListFile.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

inline namespace HuemaroTray {

namespace {

// Numbers run from 1 to this count; the table and both loops below depend on it.
constexpr int kTechnologyCount = 22;

// Index = number - 1. Number 20 has no closing parenthesis: it is also its
// translation key.
const char* const kTechnologyNames[kTechnologyCount] = {
    QT_TRANSLATE_NOOP("QObject", "Custom"),
    QT_TRANSLATE_NOOP("QObject", "CRT"),
    QT_TRANSLATE_NOOP("QObject", "CCFL"),
    QT_TRANSLATE_NOOP("QObject", "CCFL Type2"),
    QT_TRANSLATE_NOOP("QObject", "CCFL Type3"),
    QT_TRANSLATE_NOOP("QObject", "Wide Gamut CCFL"),
    QT_TRANSLATE_NOOP("QObject", "Wide Gamut CCFL Type2"),
    QT_TRANSLATE_NOOP("QObject", "Wide Gamut CCFL Type3"),
    QT_TRANSLATE_NOOP("QObject", "White LED"),
    QT_TRANSLATE_NOOP("QObject", "White LED Type2"),
    QT_TRANSLATE_NOOP("QObject", "White LED Type3"),
    QT_TRANSLATE_NOOP("QObject", "RGB LED"),
    QT_TRANSLATE_NOOP("QObject", "RGB LED Type2"),
    QT_TRANSLATE_NOOP("QObject", "RGB LED Type3"),
    QT_TRANSLATE_NOOP("QObject", "OLED"),
    QT_TRANSLATE_NOOP("QObject", "AMOLED"),
    QT_TRANSLATE_NOOP("QObject", "Plasma"),
    QT_TRANSLATE_NOOP("QObject", "RG Phosphor"),
    QT_TRANSLATE_NOOP("QObject", "Projector (RGB Filter Wheel)"),
    QT_TRANSLATE_NOOP("QObject", "Projector (RGBW Filter Wheel"),
    QT_TRANSLATE_NOOP("QObject", "Projector (RGBCMY Filter Wheel)"),
    QT_TRANSLATE_NOOP("QObject", "Projector"),
};

} // namespace

// The map is filled only while empty, so texts are translated on the first call and later calls
// return that copy even if another translator is installed afterwards.
QMap<int, QString> displayTechnologyNames()
{
    static QMutex lock;
    static QMap<int, QString> names;
    QMutexLocker locker(&lock);
    if (names.isEmpty()) {
        // Number n reads index n - 1, so 20 maps to kTechnologyNames[19].
        for (int number = 1; number <= kTechnologyCount; ++number)
            names.insert(number, QCoreApplication::translate("QObject", kTechnologyNames[number - 1]));
    }
    return names;
}

// Linear scan with exact, case-sensitive comparison; since the loop starts at 1, 0 is never a
// match and means the key is unknown, empty or not generic.
int genericTypeIndex(const QString& key)
{
    for (int number = 1; number <= kTechnologyCount; ++number) {
        if (key == MatrixListFile::genericTypeName(number))
            return number;
    }
    return 0;
}

// The constructor derives genericType from the key but keeps the given typeName, unlike
// setInternalKey.
CalibrationMatrixType::CalibrationMatrixType(const QString& type, const QString& typeText, const QString& source,
                                             const QString& display, const QString& key)
    : typeName(type)
    , typeString(typeText)
    , calibrationSource(source)
    , displayName(display)
    , internalKey(key)
    , genericType(genericTypeIndex(key))
{
}

void CalibrationMatrixType::setInternalKey(const QString& key)
{
    internalKey = key;
    genericType = genericTypeIndex(key);
    // A key matching the generic name of number 9 sets genericType to 9 and typeName to "White
    // LED", translated; a non-generic key leaves typeName as it was.
    if (genericType != 0)
        typeName = displayTechnologyNames().value(genericType);
}

} // namespace HuemaroTray
