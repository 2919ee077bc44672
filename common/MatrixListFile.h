// The calibration-matrix list "displayTechTypes.xml": which colorimeter
// calibration matrix suits which display, by the display's hardware id.
//
//   <DisplayList>
//     <Display Key="<hardware id>" Type="<n>" [InternalKey="<name>"]/>
//   </DisplayList>
//
// An element without "Key" or "Type" (or with either empty) is ignored; an
// empty "InternalKey" counts as none. Keys compare with the hardware id
// ignoring letter case. MatrixListReader.h reads and installs the file.
#pragma once

#include <QString>

namespace MatrixListFile {

inline constexpr char kFileName[] = "displayTechTypes.xml";
// A download goes to the temporary file first; the old list becomes the backup.
inline constexpr char kDownloadFileName[] = "tempDiplayTechTypes.xml";
inline constexpr char kBackupFileName[] = "backupDiplayTechTypes.bak";

inline constexpr char kRootElement[] = "DisplayList";
inline constexpr char kDisplayElement[] = "Display";
inline constexpr char kKeyAttribute[] = "Key";
inline constexpr char kTypeAttribute[] = "Type";
inline constexpr char kInternalKeyAttribute[] = "InternalKey";

inline constexpr int kWhiteLedGenericType = 9;
inline constexpr int kCcflGenericType = 3;

// "Generic Type %1".
QString genericTypeName(int type);

// The matrix name of an entry: its "InternalKey" when not empty, else the
// generic name of its "Type".
QString matrixName(const QString& internalKey, int type);
QString matrixName(const QString& internalKey, const QString& typeText);

// A display without an entry: "Generic Type 9" when its hardware id
// contains "APP", else "Generic Type 3".
QString defaultMatrixName(const QString& hardwareId);

// "Generic Type 9" is the white-LED matrix, every other name the CCFL one.
bool isWhiteLedMatrix(const QString& matrixName);

// The record's "CalibrationType" for a matrix name (0 white LED, 1 CCFL).
int calibrationTypeForMatrix(const QString& matrixName);

} // namespace MatrixListFile
