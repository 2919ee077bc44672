// A display profile: the profile with the display-profile parameters stored
// in its embedded CxF3 document (the ambient light level and whether it was
// built with CIECAM02 ambient adaptation).
#pragma once

#include "VireonUtils/Profile.h"

inline namespace HuemaroTray {

class DisplayProfile : public Profile {
public:
    using Profile::Profile;

    bool usesCIECAM02() override;
    // lux gets -1.0 first and then whatever the parameters hold; true for a
    // level that is not negative.
    bool ambientLux(double& lux) override;
    // Makes the parameters and fills them from the embedded document when
    // there is one; false when the engine makes none or the document's
    // parameters cannot be read.
    virtual bool initDisplayParams();
};

} // namespace HuemaroTray
