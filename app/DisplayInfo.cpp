#include "DisplayInfo.h"

inline namespace HuemaroApp {

DisplayInfo::DisplayInfo(const Fields& fields)
    : values(fields)
{
}

EnumWrapper::CalMatrix DisplayInfo::calibrationType() const
{
    // Stored as a plain int. The cast is right for the CalMatrix values, which match the record's
    // CalibrationType.
    return static_cast<EnumWrapper::CalMatrix>(values.calibrationType);
}

void DisplayInfo::setCalibrationType(EnumWrapper::CalMatrix type)
{
    values.calibrationType = type;
    // Emitted on every call, so QML bindings reevaluate even when the type is unchanged.
    emit calibrationTypeChanged();
}

EnumWrapper::CalMatrix DisplayInfo::recommendedCalibrationType() const
{
    return static_cast<EnumWrapper::CalMatrix>(values.recommendedCalibrationType);
}

void DisplayInfo::setRecommendedCalibrationType(EnumWrapper::CalMatrix type)
{
    values.recommendedCalibrationType = type;
    emit recommendedCalTypeChanged();
}

} // namespace HuemaroApp
