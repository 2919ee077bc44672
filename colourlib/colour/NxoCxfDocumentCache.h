// The CxF adapter's single document cache: the last document read and the
// path it came from, so that reading the same path again can reuse it. Built
// empty before main; its destructor releases a cached document at exit.
#pragma once

#include "foundation/NxoResult.h"

#include <cxf/cxf_document.h>

#include <memory>
#include <string>

class NxoCxfDocumentCache {
public:
    NxoCxfDocumentCache() = default;
    NxoCxfDocumentCache(const NxoCxfDocumentCache&) = delete;
    NxoCxfDocumentCache& operator=(const NxoCxfDocumentCache&) = delete;

    // The single instance.
    static NxoCxfDocumentCache& instance();

    // The cached document when it was read from path, else null.
    const huemaro::cxf::Document* find(const std::string& path) const;
    // Replaces the cached document; 21002 when memory is short (the cache is
    // then empty).
    NxoErr remember(const std::string& path, huemaro::cxf::Document document);
    void release();
    bool empty() const { return !document_; }

private:
    std::string path_;
    std::unique_ptr<huemaro::cxf::Document> document_;
};
