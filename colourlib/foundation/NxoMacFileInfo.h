// Macintosh file information kept beside a file: the file-information
// stream "AFP_AfpInfo" (holding the Macintosh type and creator) and the
// resource fork "AFP_Resource". On this system a named stream of a file is
// its extended attribute "user." followed by the stream name; a file system
// without extended attributes reports 3000 like a missing stream.
#pragma once

#include "foundation/NxoResult.h"

// Replaces the Macintosh type of the file-type code oldCode by that of
// newCode in the file's information stream. 3000 when the stream cannot be
// read (or holds fewer than 4 bytes) or written, when either code is not in
// the file-type table or the old type does not occur in the stream; 21002
// without memory.
NxoErr nxoSetMacFileType(const char* path, int oldCode, int newCode);
// Copies the named stream of source onto that of destination (replacing it);
// 3000 when it cannot be read or written, 20003 for null arguments.
NxoErr nxoCopyFileStream(const char* source, const char* destination, const char* streamName);
NxoErr nxoCopyResourceFork(const char* source, const char* destination);
