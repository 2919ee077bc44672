// What identifies a file's content as last seen, without reading it: a
// rewrite through a new file changes its inode, any other its size or time.
#pragma once

#include <QString>

struct FileStamp {
    unsigned long long inode = 0;
    long long size = -1; // -1: no such file
    long long modifiedNs = 0;

    static FileStamp of(const QString& path);

    bool operator==(const FileStamp& other) const
    {
        return inode == other.inode && size == other.size && modifiedNs == other.modifiedNs;
    }
};
