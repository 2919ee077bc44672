/*
 * Turns calibration matrix keys and hardware ids into "Generic Type N" names and maps a name back
 * to a calibration type. Only the exact white-LED generic name gives the white-LED type; any other
 * name, including a non-empty internal key, gives CCFL.
 */
#include "CalibrationMatrixList.h"

#include "ProfileRecordLayout.h"

namespace CalibrationMatrixList {

QString genericTypeName(int type)
{
    return QStringLiteral("Generic Type %1").arg(type);
}

QString matrixName(const QString& internalKey, int type)
{
    return internalKey.isEmpty() ? genericTypeName(type) : internalKey;
}

QString defaultMatrixName(const QString& hardwareId)
{
    // A hardware id containing "APP" anywhere picks the white-LED generic type; every other id
    // picks CCFL.
    return genericTypeName(hardwareId.contains(QLatin1String("APP")) ? kWhiteLedGenericType : kCcflGenericType);
}

bool isWhiteLedMatrix(const QString& name)
{
    return name == genericTypeName(kWhiteLedGenericType);
}

int calibrationTypeForMatrix(const QString& name)
{
    return isWhiteLedMatrix(name) ? ProfileRecord::kCalibrationTypeWhiteLed : ProfileRecord::kCalibrationTypeCcfl;
}

} // namespace CalibrationMatrixList
