#include "simkit/shared_state.h"

#include "base/atomic_file.h"
#include "base/folders.h"
#include "sim/virtual_card.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

using nlohmann::json;

namespace simkit {

namespace {

void fail(const std::string& sdk, const std::string& what, int error)
{
    throw std::runtime_error(sdk + " simulation: " + what + ": " + std::strerror(error));
}

// Tabs and line ends would break the one-record-per-line log.
std::string logField(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
}

} // namespace

int takeFault(std::vector<Fault>& faults, const std::string& function, const std::string& path)
{
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (it->function != function || (!it->path.empty() && it->path != path))
            continue;
        const int status = it->status;
        if (it->remaining > 0 && --it->remaining == 0)
            faults.erase(it);
        return status;
    }
    return 0;
}

Gate* findGate(std::vector<Gate>& gates, const std::string& function, const std::string& path)
{
    auto it = std::find_if(gates.begin(), gates.end(),
                           [&](const Gate& g) { return g.function == function && (g.path.empty() || g.path == path); });
    return it == gates.end() ? nullptr : &*it;
}

std::string currentSimulation()
{
    const char* name = std::getenv("HUEMARO_SIMULATION");
    return name ? name : "";
}

StateFile::StateFile(const std::string& sdk)
    : mDir(huemaro::sim::runtimeDirectory() + "/huemaro-sdk")
    , mSdk(sdk)
{
    if (const int error = hbase::makeFolders(mDir, 0700))
        fail(mSdk, "cannot create " + mDir, error);
    if (const int error = mLock.acquire(mDir + "/" + mSdk + ".lock"))
        fail(mSdk, "cannot lock the state in " + mDir, error);
    if (std::ifstream in(mDir + "/" + mSdk + "-state.json"); in) {
        mStoredText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A state damaged by hand counts as none: the SDK starts over.
        mStored = json::parse(mStoredText, nullptr, false);
        if (mStored.is_discarded())
            mStored = json();
    }
}

void StateFile::save(const json& state)
{
    std::string text = state.dump();
    if (text == mStoredText)
        return;
    const std::string path = mDir + "/" + mSdk + "-state.json";
    if (const int error = hbase::replaceFile(path, text, {0600}))
        fail(mSdk, "cannot replace " + path, error);
    mStoredText = std::move(text);
    mStored = state;
}

void StateFile::appendCall(const CallRecord& record)
{
    std::ofstream out(mDir + "/" + mSdk + "-calls.log", std::ios::app);
    out << logField(record.function) << '\t' << logField(record.path) << '\t' << record.status << '\t'
        << logField(record.arguments) << '\n';
}

std::vector<CallRecord> StateFile::calls() const
{
    std::vector<CallRecord> records;
    std::ifstream in(mDir + "/" + mSdk + "-calls.log");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        CallRecord record;
        std::string status;
        std::getline(fields, record.function, '\t');
        std::getline(fields, record.path, '\t');
        std::getline(fields, status, '\t');
        std::getline(fields, record.arguments);
        record.status = std::atoi(status.c_str());
        records.push_back(std::move(record));
    }
    return records;
}

void StateFile::clearCalls()
{
    const std::string path = mDir + "/" + mSdk + "-calls.log";
    if (std::remove(path.c_str()) != 0 && errno != ENOENT)
        fail(mSdk, "cannot clear the call log", errno);
}

} // namespace simkit
