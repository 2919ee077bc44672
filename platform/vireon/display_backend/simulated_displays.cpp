// The simulation's displays and the virtual card.
#include "display_backend/backends.h"

#include "sim/simulation.h"
#include "sim/virtual_card.h"

namespace vireon {

namespace {

class SimulatedDisplays final : public DisplayBackend {
public:
    explicit SimulatedDisplays(std::shared_ptr<const huemaro::sim::Simulation> simulation)
        : simulation_(std::move(simulation))
    {
        const auto& displays = simulation_->displays();
        // Engine order: the primary display first, then the others as declared.
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t i = 0; i < displays.size(); ++i) {
                if (displays[i].primary != (pass == 0))
                    continue;
                const auto& d = displays[i];
                DisplayDescription description;
                description.name = d.name;
                description.outputName = d.output;
                description.hardwareId = d.hardwareId;
                description.x = d.rect.x;
                description.y = d.rect.y;
                description.width = d.rect.width;
                description.height = d.rect.height;
                description.primary = d.primary;
                list_.push_back(description);
                simIndex_.push_back(static_cast<int>(i));
            }
        }
    }

    bool simulated() const override { return true; }
    const std::vector<DisplayDescription>& displays() const override { return list_; }

    BackendStatus readRamp(int display, GammaRamp& ramp, std::string& message) const override
    {
        if (display < 0 || display >= static_cast<int>(list_.size()))
            return BackendStatus::BadIndex;
        try {
            ramp = simulation_->card().ramp(simIndex_[static_cast<size_t>(display)]);
        } catch (const std::exception& e) {
            message = e.what();
            return BackendStatus::Failed;
        }
        return BackendStatus::Ok;
    }

    BackendStatus writeRamp(int display, const GammaRamp& ramp, std::string& message) override
    {
        if (display < 0 || display >= static_cast<int>(list_.size()))
            return BackendStatus::BadIndex;
        try {
            simulation_->card().setRamp(simIndex_[static_cast<size_t>(display)], ramp);
        } catch (const std::exception& e) {
            message = e.what();
            return BackendStatus::Failed;
        }
        return BackendStatus::Ok;
    }

private:
    std::shared_ptr<const huemaro::sim::Simulation> simulation_;
    std::vector<DisplayDescription> list_;
    std::vector<int> simIndex_; // engine index -> index in the simulation file
};

} // namespace

std::unique_ptr<DisplayBackend> openSimulatedDisplays(std::string& message)
{
    try {
        auto simulation = huemaro::sim::Simulation::fromEnvironment();
        if (simulation)
            return std::make_unique<SimulatedDisplays>(std::move(simulation));
        message = "HUEMARO_SIMULATION is not set";
    } catch (const std::exception& e) {
        message = e.what();
    }
    return nullptr;
}

} // namespace vireon
