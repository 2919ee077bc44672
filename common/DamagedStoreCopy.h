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
// copied to "<file>.damaged-<yyyyMMdd-HHmmss>" (synced, with the file's mode
// from the start) unless a copy of the same bytes is there already, and
// reported with its first damaged lines and the copy's name. No copy ever
// replaces another file. False when the file is damaged and no copy of it
// could be kept: it must not be written then. Each check first removes the
// scratch files beside the file that checks killed before their end left,
// never a live check's.
// A file that could not be checked is not called damaged and not copied.
// When the check could not make its scratch file beside it, true, with the
// line that says so in `unchecked`, or reported when that is null: the
// store's rewrite makes a new file there too, and fails on its own. When the
// scratch file was made but could not be filled or written back, there may be
// room for the rewrite but not for the check: reported, and false.
bool keepIfDamaged(const QString& path, const Reporter& report, QString* unchecked = nullptr);

// The store has just written the file, which now has that stamp: what it
// writes it reads back as it stands, so that state needs no reading.
void markWritten(const QString& path, const FileStamp& stamp);

} // namespace DamagedStoreCopy
