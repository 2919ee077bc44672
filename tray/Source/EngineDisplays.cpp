/*
 * Asks the display engine for its display list and turns it into id and name pairs, logging each
 * call that fails. A list that comes back with the clone-mode error is still used; any other
 * error, or a null list, gives an empty result. The list is released on both paths.
 */
#include "Source/EngineDisplays.h"

#include "Common/BrumoTrayLogger.h"
#include "Common/EngineText.h"
#include "LogLine.h"

#include "vireon/vireon.h"

inline namespace HuemaroTray {

QList<EngineDisplay> engineDisplays(BrumoTrayLogger* log)
{
    int count = 0;
    int error = 0;
    CVDisplayInfoRef* list = CVGetDisplayList(&count, &error);
    if (error != 0)
        log->error(HUEMARO_SOURCE_POSITION,
                   QStringLiteral("Failed calling CVGetDisplayList(). Error Code: %1").arg(error));
    // Mirrored outputs still come with a usable list; any other error gives none.
    if ((error != 0 && error != VN_CLONE_MODE_ERROR) || !list) {
        CVDisplayInfoListRelease(list, count);
        return {};
    }
    QList<EngineDisplay> displays;
    for (int i = 0; i < count; ++i) {
        EngineDisplay display;
        int idError = 0;
        // A failed id or name lookup is logged, but the display is still added with whatever the
        // call returned.
        display.id = CVDisplayInfoGetDisplayId(list[i], &idError);
        if (idError != 0)
            log->error(HUEMARO_SOURCE_POSITION,
                       QStringLiteral("Failed calling CVDisplayInfoGetDisplayId(). Error Code: %1").arg(idError));
        int nameError = 0;
        const EngineText name(CVDisplayInfoGetDisplayName(list[i], &nameError));
        if (nameError != 0)
            log->error(HUEMARO_SOURCE_POSITION,
                       QStringLiteral("Failed calling CVDisplayInfoGetDisplayName(). Error Code: %1").arg(nameError));
        display.name = qStringFromUniString(name.get());
        displays.append(display);
    }
    CVDisplayInfoListRelease(list, count);
    return displays;
}

} // namespace HuemaroTray
