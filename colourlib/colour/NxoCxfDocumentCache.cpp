/*
 * Keeps at most one parsed CxF document together with the path it came from. find matches only a
 * non-empty cache with the same path string. remember discards the previous entry before storing
 * the new one.
 */
#include "colour/NxoCxfDocumentCache.h"

#include <new>
#include <utility>

const huemaro::cxf::Document* NxoCxfDocumentCache::find(const std::string& path) const
{
    return document_ && path == path_ ? document_.get() : nullptr;
}

NxoErr NxoCxfDocumentCache::remember(const std::string& path, huemaro::cxf::Document document)
{
    // Releasing first frees the old document before the new allocation, so an allocation failure
    // leaves the cache empty and never pairs a new path with an old document.
    release();
    try {
        document_ = std::make_unique<huemaro::cxf::Document>(std::move(document));
        path_ = path;
    } catch (const std::bad_alloc&) {
        release();
        return nxoErrNoMemory;
    }
    return nxoNoErr;
}

void NxoCxfDocumentCache::release()
{
    document_.reset();
    path_.clear();
}
