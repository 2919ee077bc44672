/*
 * Rewrites an ICC profile with extra entries in its 'meta' dictionary, using LittleCMS.
 * withMetadata opens the bytes and builds a fresh dictionary from the old entries whose names are
 * not being set, plus the new entries. It writes that dictionary as the tag and serialises the
 * profile. keepHeader then restores the original header fields and, when the original carries a
 * non-zero id, recomputes the id over the new bytes. The unique_ptr deleters release the profile
 * and dictionary on every return.
 */
#include "install/profile_metadata.h"

#include "base/utf.h"
#include "core/engine_support.h"
#include "core/md5.h"

#include <lcms2.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace vireon {
namespace {

struct ProfileClose {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct DictFree {
    void operator()(void* dict) const { cmsDictFree(dict); }
};

constexpr size_t kHeaderSize = 128;
// Byte offsets within the ICC header of the rendering flags, the rendering intent and the 16-byte
// profile id.
constexpr size_t kFlagsAt = 44;
constexpr size_t kIntentAt = 64;
constexpr size_t kIdAt = 84; // 16 bytes

// LittleCMS writes a header of its own making (its own creator, for one): the
// changed profile keeps the original's, all but the size. A profile id (the MD5
// of the profile with flags, intent and id zeroed) is computed afresh.
void keepHeader(const std::string& original, std::string& changed)
{
    // Bytes 0–3 hold the size, which must stay the rewritten profile's own. Everything from byte 4
    // up to the id comes from the original.
    std::copy(original.begin() + 4, original.begin() + kIdAt, changed.begin() + 4);
    const auto id = original.begin() + kIdAt;
    // Only an original with a non-zero id gets a recomputed one.
    if (std::all_of(id, id + 16, [](char b) { return b == 0; }))
        return;
    // The digest is taken over a copy with flags, intent and id zeroed, then written into the real
    // bytes.
    std::string zeroed = changed;
    for (const auto& [at, count] : {std::pair<size_t, size_t>{kFlagsAt, 4}, {kIntentAt, 4}, {kIdAt, 16}})
        std::fill_n(zeroed.begin() + static_cast<std::ptrdiff_t>(at), count, '\0');
    const auto digest = md5Digest(reinterpret_cast<const uint8_t*>(zeroed.data()), zeroed.size());
    std::copy(digest.begin(), digest.end(), changed.begin() + kIdAt);
}

std::wstring wide(const std::string& utf8)
{
    return utf16ToWide(hbase::utf8ToUtf16(utf8));
}

} // namespace

bool withMetadata(const std::string& bytes, const std::vector<std::pair<std::string, std::string>>& entries,
                  std::string& result, std::string& message)
{
    std::unique_ptr<void, ProfileClose> profile(
        cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
    std::unique_ptr<void, DictFree> dict(cmsDictAlloc(nullptr));
    if (!profile || !dict) {
        message = "cannot read the profile to add its 'meta' entries";
        return false;
    }
    // The names are converted once so the old entries can be compared with them. Dropping an old
    // entry that shares a new entry's name is how replacement works.
    std::vector<std::wstring> names;
    for (const auto& entry : entries)
        names.push_back(wide(entry.first));
    bool ok = true;
    if (const auto old = static_cast<cmsHANDLE>(cmsReadTag(profile.get(), cmsSigMetaTag)))
        for (const cmsDICTentry* e = cmsDictGetEntryList(old); e && ok; e = cmsDictNextEntry(e))
            if (std::find(names.begin(), names.end(), std::wstring(e->Name)) == names.end())
                ok = cmsDictAddEntry(dict.get(), e->Name, e->Value, e->DisplayName, e->DisplayValue);
    // Stops at the first failed add; a false ok then skips the tag write and the save.
    for (size_t i = 0; i < entries.size() && ok; ++i)
        ok = cmsDictAddEntry(dict.get(), names[i].c_str(), wide(entries[i].second).c_str(), nullptr, nullptr);
    ok = ok && cmsWriteTag(profile.get(), cmsSigMetaTag, dict.get());
    cmsUInt32Number size = 0;
    // The first save, with a null buffer, only reports the size. keepHeader needs a full header to
    // copy into, so a shorter result counts as a failure.
    ok = ok && cmsSaveProfileToMem(profile.get(), nullptr, &size) && size >= kHeaderSize;
    if (ok) {
        result.assign(size, '\0');
        ok = cmsSaveProfileToMem(profile.get(), result.data(), &size);
    }
    if (!ok) {
        message = "cannot write the profile's 'meta' entries";
        return false;
    }
    keepHeader(bytes, result);
    return true;
}

} // namespace vireon
