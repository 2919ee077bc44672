/*
 * Loads this product's patches from the single Targets and Measurements pair.
 */
#include "VireonUtils/MaroDisplayProfileObject.h"

inline namespace HuemaroTray {

bool MaroDisplayProfileObject::setAllPatches()
{
    return setPatchesOfType(QStringLiteral("Targets"), QStringLiteral("Measurements"));
}

} // namespace HuemaroTray
