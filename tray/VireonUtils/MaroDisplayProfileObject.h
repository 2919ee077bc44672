// The display profile object of the products whose documents keep their
// patches under the one pair "Targets" / "Measurements".
#pragma once

#include "VireonUtils/DisplayProfileObject.h"

inline namespace HuemaroTray {

class MaroDisplayProfileObject : public DisplayProfileObject {
public:
    using DisplayProfileObject::DisplayProfileObject;

    bool setAllPatches() override;
};

} // namespace HuemaroTray
