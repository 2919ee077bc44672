// One counted reference on a profile, held by a model. Letting it go releases
// the reference; a profile deleted behind the holder's back is simply gone.
#pragma once

#include <QPointer>

inline namespace HuemaroApp {

template <typename P>
class ProfileReference {
public:
    ProfileReference() = default;
    ~ProfileReference() { reset(); }

    ProfileReference(const ProfileReference&) = delete;
    ProfileReference& operator=(const ProfileReference&) = delete;

    P* get() const { return profile.data(); }
    explicit operator bool() const { return !profile.isNull(); }
    P* operator->() const { return profile.data(); }

    // Holds p with a reference of its own.
    void retain(P* p)
    {
        if (p)
            p->retain();
        adopt(p);
    }

    // Holds p with a reference the caller already had (the maker's).
    void adopt(P* p)
    {
        reset();
        profile = p;
    }

    // Releases the held reference, if any.
    void reset()
    {
        P* held = profile.data();
        profile.clear();
        if (held)
            held->release();
    }

    // Stops holding without releasing: the caller takes the reference over.
    P* take()
    {
        P* held = profile.data();
        profile.clear();
        return held;
    }

private:
    QPointer<P> profile;
};

} // namespace HuemaroApp
