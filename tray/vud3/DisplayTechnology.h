// Display technologies and the colorimeter's calibration matrices: generic
// matrices are named "Generic Type 1" to "Generic Type 22", one per
// technology.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

inline namespace HuemaroTray {

// Technology number (1 to 22) to its translated name.
QMap<int, QString> displayTechnologyNames();

// 1 to 22 for exactly "Generic Type 1" to "Generic Type 22", else 0.
int genericTypeIndex(const QString& key);

// One calibration matrix as the instrument reports it.
class CalibrationMatrixType {
public:
    CalibrationMatrixType() = default;
    CalibrationMatrixType(const QString& typeName, const QString& typeString, const QString& calibrationSource,
                          const QString& displayName, const QString& internalKey);

    // Stores the key; a generic key also renames the matrix after its technology.
    void setInternalKey(const QString& key);

    QString typeName;
    QString typeString;
    QString calibrationSource;
    QString displayName;
    QString internalKey;
    int genericType = 0;
};

// In the instrument's order.
using CalibrationMatrixList = QList<CalibrationMatrixType>;

} // namespace HuemaroTray
