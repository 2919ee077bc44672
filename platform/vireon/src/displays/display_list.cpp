// The display list and the display info readers.
#include "core/engine_support.h"
#include "displays/engine_displays.h"
#include "vireon/displays.h"

#include <new>

// Each info holds its own copy of the backend's description, so it stays readable after the
// backend is destroyed at the end of CVGetDisplayList. id is the display's index in that list.
struct CVDisplayInfo {
    vireon::DisplayDescription description;
    int id = 0;
};

using vireon::setError;

namespace {

// A display info handle, or null with CV_ERR_BAD_ARGUMENT.
const CVDisplayInfo* checked(CVDisplayInfoRef info, int* error)
{
    // A good handle sets CV_NO_ERROR here, so the readers below report success without setting it
    // again.
    setError(error, info ? CV_NO_ERROR : CV_ERR_BAD_ARGUMENT);
    return info;
}

} // namespace

extern "C" {

CVDisplayInfoRef* CVGetDisplayList(int* count, int* error)
{
    if (count)
        *count = 0;
    if (!count) {
        setError(error, CV_ERR_BAD_ARGUMENT);
        return nullptr;
    }
    // The backend is opened for this call alone and released when the call returns.
    auto backend = vireon::openBackendFor("CVGetDisplayList", error);
    if (!backend)
        return nullptr;
    const auto& displays = backend->displays();
    // When there are no displays, the answer is null with count 0 and the error as openBackendFor
    // left it, CV_NO_ERROR.
    if (displays.empty())
        return nullptr;
    CVDisplayInfoRef* list = new (std::nothrow) CVDisplayInfoRef[displays.size()]();
    if (!list) {
        setError(error, CV_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    bool cloned = false;
    for (size_t i = 0; i < displays.size(); ++i) {
        list[i] = new (std::nothrow) CVDisplayInfo{displays[i], static_cast<int>(i)};
        if (!list[i]) {
            // Only the i infos made so far are released, along with the array.
            CVDisplayInfoListRelease(list, static_cast<int>(i));
            setError(error, CV_ERR_OUT_OF_MEMORY);
            return nullptr;
        }
        cloned = cloned || displays[i].cloned;
    }
    *count = static_cast<int>(displays.size());
    // Outputs that show the same picture still give the full list and count, but the error becomes
    // VN_CLONE_MODE_ERROR. A caller that checks only the error therefore must still release the
    // list.
    if (cloned)
        setError(error,
                 vireon::logFailure("CVGetDisplayList", "two outputs show the same picture", VN_CLONE_MODE_ERROR));
    return list;
}

void CVDisplayInfoListRelease(CVDisplayInfoRef* list, int count)
{
    if (!list)
        return;
    for (int i = 0; i < count; ++i)
        delete list[i];
    delete[] list;
}

CVUniStringRef CVDisplayInfoGetDisplayName(CVDisplayInfoRef info, int* error)
{
    return checked(info, error) ? vireon::stringResultFromUtf8(info->description.name, error) : nullptr;
}

CVUniStringRef CVDisplayInfoGetDisplayHardwareId(CVDisplayInfoRef info, int* error)
{
    return checked(info, error) ? vireon::stringResultFromUtf8(info->description.hardwareId, error) : nullptr;
}

CVUniStringRef CVDisplayInfoGetOutputName(CVDisplayInfoRef info, int* error)
{
    return checked(info, error) ? vireon::stringResultFromUtf8(info->description.outputName, error) : nullptr;
}

int CVDisplayInfoGetDisplayId(CVDisplayInfoRef info, int* error)
{
    // A bad handle answers -1, which no index in the list can be.
    return checked(info, error) ? info->id : -1;
}

int CVDisplayInfoGetIsPrimary(CVDisplayInfoRef info, int* error)
{
    return checked(info, error) && info->description.primary ? 1 : 0;
}

int CVDisplayInfoGetIsAppleDisplay(CVDisplayInfoRef info, int* error)
{
    // rfind starting at position 0 tests only whether the hardware id begins with "APP".
    return checked(info, error) && info->description.hardwareId.rfind("APP", 0) == 0 ? 1 : 0;
}

void CVDisplayInfoGetBounds(CVDisplayInfoRef info, int* x, int* y, int* width, int* height, int* error)
{
    // For a good handle, checked has already set CV_NO_ERROR. A missing output pointer overwrites
    // that with CV_ERR_BAD_ARGUMENT, and nothing is written.
    if (!checked(info, error) || !x || !y || !width || !height) {
        setError(error, CV_ERR_BAD_ARGUMENT);
        return;
    }
    *x = info->description.x;
    *y = info->description.y;
    *width = info->description.width;
    *height = info->description.height;
}

} // extern "C"
