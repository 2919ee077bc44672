// Scratch files that their maker holds locked (flock) from before their first
// byte until after their removal. A process killed meanwhile leaves its file
// behind, unheld: a later process knows such a leftover by its name and by
// the free lock, and removes it without ever taking a live maker's file.
#pragma once

#include <string>
#include <string_view>

namespace hbase {

// Makes a new file from `pattern`, a path whose name ends in six X's that
// mkstemp turns into letters and digits, open and held; its path in `path`.
// The descriptor (close-on-exec), which holds the file until it is closed,
// or -1 with errno set. Where the file system has no locks the file is made
// all the same: no cleaner can lock it, so none takes it.
int createHeldFile(const std::string& pattern, std::string& path);

enum class Companions {
    Keep,
    // Files named "<leftover's name>.<anything>", which its maker made beside
    // it while it held it (a library's own lock or temporary of a file of
    // that name), go with it.
    Remove,
};

// Removes the files made from `pattern` whose makers were killed: regular
// files of this user, of one link, named as above, that nobody holds; and
// with Companions::Remove their companions, first, where they are such files
// too (looked for once their file is held here, so that whatever its maker
// made until its end is found). Nothing else is touched: no link is followed, no FIFO waited on, and a
// file of another name, a link, a folder or a FIFO at such a name stays. A
// leftover that cannot be removed stays for the next call to try again.
void removeUnheldFiles(const std::string& pattern, Companions companions = Companions::Keep);

} // namespace hbase
