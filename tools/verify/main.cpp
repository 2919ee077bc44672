// huemaro-verify: how well a simulated display is calibrated and profiled now.
//
//   huemaro-verify [--simulation FILE] [--noise-free] [DISPLAY]
//
// DISPLAY is an index (default 0), a display name or an output name. Reads the
// display's active profile and the curves in the video card, measures through the
// simulation what the display shows, and prints the calibrated white, gamma, grey
// balance and a held-out CIEDE2000 check. Exit code 0 when everything could be
// computed, 1 when not, 2 for a wrong command line.
#include "display_choice.h"
#include "report.h"
#include "verification.h"
#include "verify_error.h"

#include "sim/simulation.h"
#include "sim/virtual_card.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

const char* kUsage = "usage: huemaro-verify [--simulation FILE] [--noise-free] [DISPLAY]\n"
                     "  DISPLAY: index (default 0), display name or output name\n"
                     "  FILE: the simulation (default: $HUEMARO_SIMULATION)\n";

int fail(const std::string& message)
{
    std::fprintf(stderr, "huemaro-verify: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    huemaro::verify::VerifyOptions options;
    std::string display = "0";
    bool displayGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--simulation" && i + 1 < argc) {
            // The engine reads the same variable, so both see one simulation.
            setenv("HUEMARO_SIMULATION", argv[++i], 1);
        } else if (arg == "--noise-free") {
            options.noise = false;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!displayGiven && (arg.empty() || arg[0] != '-')) {
            display = arg;
            displayGiven = true;
        } else {
            std::fprintf(stderr, "huemaro-verify: unexpected argument \"%s\"\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }
    try {
        const auto simulation = huemaro::sim::Simulation::fromEnvironment();
        if (!simulation)
            return fail("no simulation: set HUEMARO_SIMULATION or give --simulation FILE");
        const huemaro::verify::DisplayChoice choice = huemaro::verify::chooseDisplay(display);
        const auto verification = huemaro::verify::verifyDisplay(*simulation, choice, options);
        std::fputs(huemaro::verify::reportText(verification).c_str(), stdout);
        return 0;
    } catch (const huemaro::verify::VerifyError& e) {
        return fail(e.what());
    } catch (const huemaro::sim::SimulationError& e) {
        return fail(e.what());
    } catch (const huemaro::sim::CardError& e) {
        return fail(std::string("virtual card: ") + e.what());
    }
}
