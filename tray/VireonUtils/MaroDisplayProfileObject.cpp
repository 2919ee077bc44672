#include "MaroDisplayProfileObject.h"

bool MaroDisplayProfileObject::setAllPatches()
{
    return setPatchesOfType(QStringLiteral("Targets"), QStringLiteral("Measurements"));
}
