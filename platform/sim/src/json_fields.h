// Reading the simulation file's JSON objects: every error names the file and
// the place of the value (e.g. "displays[0].model.red.x: expected a number").
#pragma once

#include "sim/simulation.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <string>

namespace huemaro::sim {

// Reads one JSON object with the place of every value in its error messages.
class Fields {
    using json = nlohmann::json;

public:
    Fields(const json& object, std::string where, const std::string& origin)
        : object_(object)
        , where_(std::move(where))
        , origin_(origin)
    {
        if (!object_.is_object())
            fail(where_, "expected an object");
    }

    [[noreturn]] void fail(const std::string& place, const std::string& what) const
    {
        throw SimulationError("simulation " + origin_ + ": " + place + ": " + what);
    }

    bool has(const char* key) const { return object_.contains(key); }
    const std::string& where() const { return where_; }
    std::string place(const char* key) const { return where_.empty() ? key : where_ + "." + key; }
    const json& at(const char* key) const
    {
        if (!has(key))
            fail(place(key), "missing");
        return object_.at(key);
    }
    Fields child(const char* key) const { return Fields(at(key), place(key), origin_); }

    double number(const char* key, double fallback, bool required = false) const
    {
        if (!has(key)) {
            if (required)
                fail(place(key), "missing");
            return fallback;
        }
        if (!object_.at(key).is_number())
            fail(place(key), "expected a number");
        return object_.at(key).get<double>();
    }
    int integer(const char* key, int fallback) const
    {
        if (!has(key))
            return fallback;
        const json& v = object_.at(key);
        if (!v.is_number_integer() || v.get<long long>() < INT_MIN || v.get<long long>() > INT_MAX)
            fail(place(key), "expected a whole number");
        return v.get<int>();
    }
    std::string text(const char* key, const std::string& fallback, bool required = false) const
    {
        if (!has(key)) {
            if (required)
                fail(place(key), "missing");
            return fallback;
        }
        if (!object_.at(key).is_string())
            fail(place(key), "expected a string");
        return object_.at(key).get<std::string>();
    }
    bool flag(const char* key, bool fallback) const
    {
        if (!has(key))
            return fallback;
        if (!object_.at(key).is_boolean())
            fail(place(key), "expected true or false");
        return object_.at(key).get<bool>();
    }
    const json& array(const char* key) const
    {
        static const json empty = json::array();
        if (!has(key))
            return empty;
        if (!object_.at(key).is_array())
            fail(place(key), "expected an array");
        return object_.at(key);
    }
    const std::string& origin() const { return origin_; }

private:
    const json& object_;
    std::string where_;
    const std::string& origin_;
};

// The text of a simulation file; throws SimulationError naming it.
std::string readSimulationFile(const std::string& path);
// The path with links resolved, or as given when it does not resolve.
std::string canonicalSimulationPath(const std::string& path);
// Parsed JSON; throws SimulationError naming `origin` on bad syntax.
nlohmann::json parseSimulationText(const std::string& jsonText, const std::string& origin);

} // namespace huemaro::sim
