// The simulation's displays and the virtual card, through the simulation module.
#include "display_backend/backends.h"

#include "sim/module_loader.h"

namespace vireon {

namespace {

using huemaro::sim::SimulationModule;

// Presents the simulation module's displays as a DisplayBackend, mapping engine indices to the
// simulation's own through simIndex_. It keeps a reference to the module, which must outlive it.
class SimulatedDisplays final : public DisplayBackend {
public:
    explicit SimulatedDisplays(const SimulationModule& module)
        : module_(module)
    {
        const int count = module_.displayCount();
        // Engine order: the primary display first, then the others as declared.
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < count; ++i) {
                HsimDisplay d{};
                // Pass 0 takes only the primary display and pass 1 takes the rest. For a file
                // declaring A and then a primary B, list_ becomes B, A and simIndex_ becomes 1, 0.
                // Displays the module cannot describe are skipped.
                if (module_.display(i, &d) != 0 || (d.primary != 0) != (pass == 0))
                    continue;
                DisplayDescription description;
                description.name = d.name;
                description.outputName = d.output;
                description.hardwareId = d.hardwareId;
                description.x = d.x;
                description.y = d.y;
                description.width = d.width;
                description.height = d.height;
                description.primary = d.primary != 0;
                list_.push_back(description);
                simIndex_.push_back(i);
            }
        }
    }

    bool simulated() const override { return true; }
    const std::vector<DisplayDescription>& displays() const override { return list_; }

    BackendStatus readRamp(int display, GammaRamp& ramp, std::string& message) const override
    {
        if (display < 0 || display >= static_cast<int>(list_.size()))
            return BackendStatus::BadIndex;
        // The module exchanges ramps as one flat array, channel by channel, so entry i of channel
        // c is at c × HSIM_RAMP_SIZE + i.
        uint16_t values[3 * HSIM_RAMP_SIZE];
        char text[512] = {};
        // On failure, the module's text becomes the message.
        if (module_.readRamp(simIndex_[static_cast<size_t>(display)], values, text, sizeof text) != 0) {
            message = text;
            return BackendStatus::Failed;
        }
        for (size_t channel = 0; channel < 3; ++channel)
            for (size_t i = 0; i < HSIM_RAMP_SIZE; ++i)
                ramp[channel][i] = values[channel * HSIM_RAMP_SIZE + i];
        return BackendStatus::Ok;
    }

    BackendStatus writeRamp(int display, const GammaRamp& ramp, std::string& message) override
    {
        if (display < 0 || display >= static_cast<int>(list_.size()))
            return BackendStatus::BadIndex;
        uint16_t values[3 * HSIM_RAMP_SIZE];
        for (size_t channel = 0; channel < 3; ++channel)
            for (size_t i = 0; i < HSIM_RAMP_SIZE; ++i)
                values[channel * HSIM_RAMP_SIZE + i] = ramp[channel][i];
        char text[512] = {};
        if (module_.writeRamp(simIndex_[static_cast<size_t>(display)], values, text, sizeof text) != 0) {
            message = text;
            return BackendStatus::Failed;
        }
        return BackendStatus::Ok;
    }

private:
    const SimulationModule& module_;
    std::vector<DisplayDescription> list_;
    std::vector<int> simIndex_; // engine index -> index in the simulation file
};

// The flat buffers assume each GammaRamp channel holds exactly HSIM_RAMP_SIZE entries.
static_assert(std::tuple_size<GammaRamp::value_type>::value == HSIM_RAMP_SIZE);

} // namespace

std::unique_ptr<DisplayBackend> openSimulatedDisplays(std::string& message)
{
    const SimulationModule* module = huemaro::sim::simulationModule(message);
    if (!module)
        return nullptr;
    char text[512] = {};
    // open returns 1 when a simulation is loaded and 0 when HUEMARO_SIMULATION is unset. Any other
    // value is an error, with the reason written to text.
    switch (module->open(text, sizeof text)) {
    case 1:
        return std::make_unique<SimulatedDisplays>(*module);
    case 0:
        message = "HUEMARO_SIMULATION is not set";
        return nullptr;
    default:
        message = text;
        return nullptr;
    }
}

} // namespace vireon
