// A settings file that the store would not write back as it stands is kept,
// byte for byte, beside itself before anything writes it again. The store
// rewrites the whole file from what it could read: a damaged line would be
// gone, and the records after a damaged group line would move under a group
// that neither program looks in.
#pragma once

#include "FileStamp.h"

#include <QString>

#include <functional>

namespace DamagedStoreCopy {

// Receives the line that says what is damaged and where the copy is, or why
// there is none.
using Reporter = std::function<void(const QString& message)>;

// Reads the file once per state of it in this process. A damaged one is
// copied to "<file>.damaged-<yyyyMMdd-HHmmss>" unless a copy of the same bytes
// is there already, and reported with its first damaged lines and the copy's
// name. No copy ever replaces another file. False when the file is damaged
// and no copy of it could be kept: it must not be written then.
bool keepIfDamaged(const QString& path, const Reporter& report);

// The store has just written the file, which now has that stamp: what it
// writes it reads back as it stands, so that state needs no reading.
void markWritten(const QString& path, const FileStamp& stamp);

} // namespace DamagedStoreCopy
