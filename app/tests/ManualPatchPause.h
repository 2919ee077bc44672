// A pause before the next patch that ends only when the test ends it.
#pragma once

#include "PatchPause.h"

class ManualPatchPause : public PatchPause {
public:
    void start(int ms) override { pendingMs = ms; }
    void stop() override { pendingMs = -1; }
    bool isActive() const override { return pendingMs >= 0; }

    // Ends the running pause now; false when none runs.
    bool end()
    {
        if (pendingMs < 0)
            return false;
        pendingMs = -1;
        ended();
        return true;
    }

    // The length of the running pause; -1 when none runs.
    int pendingMs = -1;
};
