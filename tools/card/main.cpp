// huemaro-card: puts the identity ramp into a display's video card, as a
// resume from standby may leave it, so that the demo can show the tray agent
// loading the calibration back.
//
//   huemaro-card reset [DISPLAY]    DISPLAY: an engine display index, default 0
//
// Exit code 0 when the card took the ramp, 1 when it did not, 2 for a wrong
// command line.
#include "vireon/vireon.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3 || std::strcmp(argv[1], "reset") != 0) {
        std::fprintf(stderr, "usage: huemaro-card reset [DISPLAY]\n");
        return 2;
    }
    char* end = nullptr;
    const long display = argc == 3 ? std::strtol(argv[2], &end, 10) : 0;
    if (argc == 3 && (*end != '\0' || display < 0 || display > 99)) {
        std::fprintf(stderr, "huemaro-card: %s is no display index\n", argv[2]);
        return 2;
    }
    std::vector<uint16_t> ramp;
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < 256; ++i)
            ramp.push_back(uint16_t(i * 257));
    int error = 0;
    CVSetLUTs(int(display), ramp.data(), int(ramp.size()), &error);
    if (error != 0) {
        std::fprintf(stderr, "huemaro-card: the card of display %ld refused the ramp (error %d)\n", display, error);
        return 1;
    }
    return 0;
}
