#include "install/profile_metadata.h"

#include "base/utf.h"
#include "core/engine_support.h"

#include <lcms2.h>

#include <algorithm>
#include <memory>

namespace vireon {
namespace {

struct ProfileClose {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct DictFree {
    void operator()(void* dict) const { cmsDictFree(dict); }
};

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
    std::vector<std::wstring> names;
    for (const auto& entry : entries)
        names.push_back(wide(entry.first));
    bool ok = true;
    if (const auto old = static_cast<cmsHANDLE>(cmsReadTag(profile.get(), cmsSigMetaTag)))
        for (const cmsDICTentry* e = cmsDictGetEntryList(old); e && ok; e = cmsDictNextEntry(e))
            if (std::find(names.begin(), names.end(), std::wstring(e->Name)) == names.end())
                ok = cmsDictAddEntry(dict.get(), e->Name, e->Value, e->DisplayName, e->DisplayValue);
    for (size_t i = 0; i < entries.size() && ok; ++i)
        ok = cmsDictAddEntry(dict.get(), names[i].c_str(), wide(entries[i].second).c_str(), nullptr, nullptr);
    ok = ok && cmsWriteTag(profile.get(), cmsSigMetaTag, dict.get());
    // A profile id (the MD5 of the profile) no longer matches the changed profile.
    cmsUInt8Number id[16];
    cmsGetHeaderProfileID(profile.get(), id);
    if (ok && std::any_of(id, id + 16, [](cmsUInt8Number b) { return b != 0; }))
        ok = cmsMD5computeID(profile.get());
    cmsUInt32Number size = 0;
    ok = ok && cmsSaveProfileToMem(profile.get(), nullptr, &size) && size > 0;
    if (ok) {
        result.assign(size, '\0');
        ok = cmsSaveProfileToMem(profile.get(), result.data(), &size);
    }
    if (!ok)
        message = "cannot write the profile's 'meta' entries";
    return ok;
}

} // namespace vireon
