// The one display profile object of each kind, made on first request and
// then handed out again, so that one object serves every display in turn.
// The first request must not race with another.
#pragma once

#include "Common/Utilities.h"

#include <memory>

inline namespace HuemaroTray {

class DisplayProfileObject;

class DisplayProfileObjectFactory {
public:
    DisplayProfileObjectFactory();
    ~DisplayProfileObjectFactory();

    // Products 8 and 11 get the object that reads "Targets" / "Measurements".
    DisplayProfileObject* getDisplayProfileObject(int productId = utilitiesInstance()->productId());

private:
    std::unique_ptr<DisplayProfileObject> maroObject;
    std::unique_ptr<DisplayProfileObject> plainObject;
};

// Made on first call and never freed.
DisplayProfileObjectFactory* displayProfileObjectFactoryInstance();

} // namespace HuemaroTray
