/*
 * Reads chart instruments' declarations from the simulation file through huemaro::sim::Simulation,
 * which loads it again on each call. declaredInstrument takes the first instrument of the kind and
 * does not check whether it is attached. declaredFaults turns the file's faults into injected
 * Fault records.
 */
#include "chartsim/SimulationOptions.h"

namespace chartsim {

std::optional<huemaro::sim::Instrument> declaredInstrument(const std::string& kind)
{
    const auto simulation = huemaro::sim::Simulation::fromEnvironment();
    if (!simulation)
        return std::nullopt;
    for (const huemaro::sim::Instrument& instrument : simulation->instruments()) {
        if (instrument.kind == kind)
            return instrument;
    }
    return std::nullopt;
}

std::string instrumentOption(const huemaro::sim::Instrument& instrument, const char* name, const std::string& fallback)
{
    auto it = instrument.options.find(name);
    // The option is returned as text exactly as stored; an empty value still counts as given.
    return it == instrument.options.end() ? fallback : it->second;
}

std::vector<Fault> declaredFaults(const huemaro::sim::Instrument& instrument)
{
    std::vector<Fault> faults;
    for (const huemaro::sim::Fault& fault : instrument.faults) {
        // A count of 0 is dropped and any negative count becomes -1. Declared faults always return
        // their code and never throw.
        if (fault.times != 0)
            faults.push_back({fault.call, fault.code, false, fault.times < 0 ? -1 : fault.times});
    }
    return faults;
}

} // namespace chartsim
