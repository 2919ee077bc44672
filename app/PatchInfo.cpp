/*
 * Registers PatchInfo's meta types once per process, from whichever constructor runs first.
 */
#include "PatchInfo.h"

#include <mutex>

inline namespace HuemaroApp {

void registerPatchInfoMetaTypes()
{
    // call_once registers only once, even when constructors run on several threads at the same
    // time.
    static std::once_flag registered;
    std::call_once(registered, [] {
        registerPatchMeasurementDataMetaTypes();
        qRegisterMetaType<PatchInfo>("PatchInfo");
        qRegisterMetaType<QList<PatchInfo>>("QList<PatchInfo>");
    });
}

PatchInfo::PatchInfo()
{
    registerPatchInfoMetaTypes();
}

PatchInfo::PatchInfo(const QColor& shown)
    : color(shown)
{
    registerPatchInfoMetaTypes();
}

} // namespace HuemaroApp
