/*
 * Loads a simulation file with its noise seed shifted. It reads the JSON text, rewrites or adds
 * its "seed", and parses the result under the file name tagged with the offset.
 */
#include "seeded_simulation.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace bench {

std::shared_ptr<const huemaro::sim::Simulation> simulationWithSeedOffset(const std::string& file, int offset)
{
    if (offset == 0)
        return huemaro::sim::Simulation::load(file);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::string json = text.str();
    const std::regex seed("\"seed\"\\s*:\\s*([0-9]+)");
    std::smatch match;
    // A file without a seed counts as seed 1, so offset 2 writes seed 3.
    long base = 1;
    if (std::regex_search(json, match, seed))
        base = std::stol(match[1].str());
    const std::string replacement = "\"seed\": " + std::to_string(base + offset);
    // Only the first seed is replaced; without one, the seed is inserted just after the first
    // brace.
    json = std::regex_search(json, seed)
               ? std::regex_replace(json, seed, replacement, std::regex_constants::format_first_only)
               : "{" + replacement + "," + json.substr(json.find('{') + 1);
    return huemaro::sim::Simulation::parse(json, file + "#" + std::to_string(offset));
}

} // namespace bench
