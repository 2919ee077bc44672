#include "EnumWrapper.h"

#include "ProfileRecordLayout.h"

inline namespace HuemaroApp {

// Record integers are cast straight to CalMatrix, so if the two sets of values differ the build
// stops here.
static_assert(EnumWrapper::UNKNONW == ProfileRecord::kCalibrationTypeUnknown
                  && EnumWrapper::WHITE_LED == ProfileRecord::kCalibrationTypeWhiteLed
                  && EnumWrapper::CCFL == ProfileRecord::kCalibrationTypeCcfl,
              "CalMatrix is stored as the record's CalibrationType");

EnumWrapper::EnumWrapper(QObject* parent)
    : QObject(parent)
{
}

} // namespace HuemaroApp
