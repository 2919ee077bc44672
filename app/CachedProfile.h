// A profile that stands for a temporary copy of a file (the display's profile
// before a run) and deletes that copy when it is let go.
#pragma once

#include "Profile.h"

inline namespace HuemaroApp {

class CachedProfile : public Profile {
    Q_OBJECT
public:
    explicit CachedProfile(QObject* parent = nullptr);

    // Deletes the file, then releases this reference; answers what the
    // release answers.
    virtual bool removeFile();
};

} // namespace HuemaroApp
