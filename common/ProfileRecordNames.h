// The names under which profile records store display types, white points
// and printer colour spaces, with the numbers the programs use for them.
#pragma once

#include <QString>

namespace ProfileRecord {

// Display types 0 "CRT", 1 "LCD", 2 "LCD_UBEXA", 3 "LAPTOP", 4 "LCD_TALX2",
// 5 "LAPTOP_UBEXA", 6 "PROJECTOR"; 7 stands for none.
inline constexpr int kDisplayTypeLcd = 1;
inline constexpr int kDisplayTypeLcdUbexa = 2;
inline constexpr int kDisplayTypeNone = 7;
// Any other number gives the empty text.
QString displayTypeName(int displayType);
// A text that names no display type gives kDisplayTypeNone.
int displayTypeFromName(const QString& name);

// White points 1 "Native", 2 "D50", 3 "D55", 4 "D65", 5 "D75", 6 "Yxy",
// 7 "XYZ"; any other number gives the empty text.
inline constexpr int kWhitePointNone = 0;
inline constexpr int kWhitePointD65 = 4;
QString whitePointName(int whitePoint);
// "Native", "D50", "D55", "D65" and "D75" read back; every other text,
// "Yxy" and "XYZ" included, gives kWhitePointNone.
int whitePointFromName(const QString& name);

// Printer colour kinds: 1 "CMYK", 2 "RGB " (with its trailing blank); any
// other kind gives the empty text.
inline constexpr int kPrinterCmyk = 1;
inline constexpr int kPrinterRgb = 2;
QString printerTypeName(int colourKind);

// "AmbientLevel" holds this text, or a number of lux.
inline constexpr char kNativeAmbientLevel[] = "Native";

} // namespace ProfileRecord
