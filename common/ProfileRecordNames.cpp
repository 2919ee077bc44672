#include "ProfileRecordNames.h"

namespace ProfileRecord {

namespace {

// Index = display type.
const char* const kDisplayTypeNames[] = {"CRT", "LCD", "LCD_UBEXA", "LAPTOP", "LCD_TALX2", "LAPTOP_UBEXA", "PROJECTOR"};
constexpr int kDisplayTypeCount = int(sizeof kDisplayTypeNames / sizeof kDisplayTypeNames[0]);

// Index = white point; 0 has no name.
const char* const kWhitePointNames[] = {"", "Native", "D50", "D55", "D65", "D75", "Yxy", "XYZ"};
constexpr int kWhitePointCount = int(sizeof kWhitePointNames / sizeof kWhitePointNames[0]);
// "Yxy" and "XYZ" are written but read back as none.
constexpr int kLastReadableWhitePoint = 5;

} // namespace

QString displayTypeName(int displayType)
{
    if (displayType < 0 || displayType >= kDisplayTypeCount)
        return QString();
    return QLatin1String(kDisplayTypeNames[displayType]);
}

int displayTypeFromName(const QString& name)
{
    for (int type = 0; type < kDisplayTypeCount; ++type) {
        if (name == QLatin1String(kDisplayTypeNames[type]))
            return type;
    }
    return kDisplayTypeNone;
}

QString whitePointName(int whitePoint)
{
    if (whitePoint < 0 || whitePoint >= kWhitePointCount)
        return QString();
    return QLatin1String(kWhitePointNames[whitePoint]);
}

int whitePointFromName(const QString& name)
{
    for (int whitePoint = 1; whitePoint <= kLastReadableWhitePoint; ++whitePoint) {
        if (name == QLatin1String(kWhitePointNames[whitePoint]))
            return whitePoint;
    }
    return kWhitePointNone;
}

QString printerTypeName(int colourKind)
{
    switch (colourKind) {
    case kPrinterCmyk:
        return QStringLiteral("CMYK");
    case kPrinterRgb:
        return QStringLiteral("RGB ");
    default:
        return QString();
    }
}

} // namespace ProfileRecord
