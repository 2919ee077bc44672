#include "session.h"

#include "copy_text.h"

#include <algorithm>
#include <cstring>

namespace vud3sim {

namespace {

// Handles look nothing like indexes, so that mixing the two shows at once.
constexpr vud3Handle firstHandle = 0x5d300001;

vud3CalibrationEntry toEntry(const Calibration& c)
{
    vud3CalibrationEntry entry;
    std::memset(&entry, 0, sizeof entry);
    entry.source = c.source;
    entry.time = c.time;
    copyText(entry.fileName, sizeof entry.fileName, c.fileName);
    copyText(entry.displayName, sizeof entry.displayName, c.displayName);
    copyText(entry.displayMfg, sizeof entry.displayMfg, c.displayMfg);
    copyText(entry.displayModel, sizeof entry.displayModel, c.displayModel);
    copyText(entry.internalKey, sizeof entry.internalKey, c.internalKey);
    entry.displayType = c.displayType;
    return entry;
}

} // namespace

void Session::destroy()
{
    mInitialised = false;
    mPaths.clear();
    mOpen.clear();
    mEntries.clear();
    mReplaced.clear();
}

vud3Handle Session::handleFor(const std::string& path)
{
    auto it = std::find(mPaths.begin(), mPaths.end(), path);
    if (it == mPaths.end())
        it = mPaths.insert(mPaths.end(), path);
    return firstHandle + static_cast<vud3Handle>(it - mPaths.begin());
}

std::string Session::pathOf(vud3Handle handle) const
{
    if (handle < firstHandle || handle - firstHandle >= mPaths.size())
        return {};
    return mPaths[handle - firstHandle];
}

bool Session::isOpen(const std::string& path) const
{
    return mOpen.count(path) != 0;
}

bool Session::isFullyOpen(const std::string& path) const
{
    auto it = mOpen.find(path);
    return it != mOpen.end() && it->second;
}

void Session::open(const std::string& path, bool fully)
{
    mOpen[path] |= fully;
}

void Session::close(const std::string& path)
{
    mOpen.erase(path);
}

std::vector<vud3CalibrationEntry*>& Session::entries(const Device& device)
{
    Entries& cached = mEntries[device.path];
    std::vector<vud3CalibrationEntry> fresh;
    for (const Calibration& c : device.calibrations)
        fresh.push_back(toEntry(c));
    const bool same = fresh.size() == cached.storage.size()
                      && std::equal(fresh.begin(), fresh.end(), cached.storage.begin(),
                                    [](const vud3CalibrationEntry& a, const auto& b) {
                                        return std::memcmp(&a, b.get(), sizeof a) == 0;
                                    });
    if (!same) {
        for (auto& entry : cached.storage)
            mReplaced.push_back(std::move(entry));
        cached = Entries();
        for (const vud3CalibrationEntry& entry : fresh) {
            cached.storage.push_back(std::make_unique<vud3CalibrationEntry>(entry));
            cached.pointers.push_back(cached.storage.back().get());
        }
    }
    return cached.pointers;
}

bool Session::ownsEntry(const std::string& path, const vud3CalibrationEntry* entry) const
{
    auto it = mEntries.find(path);
    return it != mEntries.end()
           && std::find(it->second.pointers.begin(), it->second.pointers.end(), entry) != it->second.pointers.end();
}

} // namespace vud3sim
