#include "MatrixListFile.h"

#include "ProfileRecordLayout.h"

namespace MatrixListFile {

QString genericTypeName(int type)
{
    return QStringLiteral("Generic Type %1").arg(type);
}

QString matrixName(const QString& internalKey, int type)
{
    return internalKey.isEmpty() ? genericTypeName(type) : internalKey;
}

QString matrixName(const QString& internalKey, const QString& typeText)
{
    // The type stays text, so that a "Type" value is named as it is written.
    return internalKey.isEmpty() ? QStringLiteral("Generic Type %1").arg(typeText) : internalKey;
}

QString defaultMatrixName(const QString& hardwareId)
{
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

} // namespace MatrixListFile
