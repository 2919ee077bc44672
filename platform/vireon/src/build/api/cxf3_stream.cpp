// CxF3 streams: one document each, with the engine's colours and parameters.
#include "build/api/engine_document.h"
#include "core/engine_support.h"
#include "vireon/vireon_cxf3.h"

#include <new>

using vireon::setError;

struct CVCxf3Stream {
    huemaro::cxf::Document document;
    std::string written; // the text of the last write, owned here
};

namespace {

bool colorsFrom(CVColorRef* colors, int count, std::vector<CVColor>& out)
{
    if (count < 0 || (count > 0 && !colors))
        return false;
    for (int i = 0; i < count; ++i) {
        huemaro::cxf::ColorValue unused;
        if (!colors[i] || !vireon::api::toCxfColor(*colors[i], unused))
            return false;
        out.push_back(*colors[i]);
    }
    return true;
}

} // namespace

extern "C" {

CVCxf3StreamRef CVCxf3OpenStream(int* error)
{
    auto* stream = new (std::nothrow) CVCxf3Stream;
    if (stream)
        stream->document.creator = "Vireon";
    setError(error, stream ? CV_NO_ERROR : CV_ERR_OUT_OF_MEMORY);
    return stream;
}

void CVCxf3CloseStream(CVCxf3StreamRef stream)
{
    delete stream;
}

CVUniStringRef CVCxf3AddColors(CVCxf3StreamRef stream, CVUniStringRef objectType, CVColorRef* colors, int count,
                               CVProfileDisplayParamsRef, int* error)
{
    std::vector<CVColor> list;
    const std::string type = vireon::utf8Of(objectType);
    if (!stream || type.empty() || !colorsFrom(colors, count, list)) {
        setError(error, CV_ERR_BAD_ARGUMENT);
        return nullptr;
    }
    vireon::api::appendColors(stream->document, type, list);
    setError(error, CV_NO_ERROR);
    return vireon::newUniStringFromUtf8(type);
}

void CVCxf3AddProfileParams(CVCxf3StreamRef stream, CVProfileDisplayParamsRef params, int* error)
{
    if (!stream || !params)
        return setError(error, CV_ERR_BAD_ARGUMENT);
    vireon::api::storeParameters(stream->document, *params);
    setError(error, CV_NO_ERROR);
}

void CVCxf3AddCustomAttributes(CVCxf3StreamRef stream, CVNameValueMapRef map, int* error)
{
    if (!stream || !map)
        return setError(error, CV_ERR_BAD_ARGUMENT);
    vireon::api::storeCustomAttributes(stream->document, *map);
    setError(error, CV_NO_ERROR);
}

const char* CVCxf3WriteStream(CVCxf3StreamRef stream, CVUniStringRef* message, int* error)
{
    if (message)
        *message = nullptr;
    if (!stream) {
        if (message)
            *message = vireon::newUniStringFromUtf8("no stream");
        setError(error, CV_ERR_BAD_ARGUMENT);
        return nullptr;
    }
    stream->written = huemaro::cxf::write(stream->document);
    setError(error, CV_NO_ERROR);
    return stream->written.c_str();
}

void CVCxf3ReadStream(CVCxf3StreamRef stream, const char* text, int length, int* error)
{
    if (!stream || !text || length < 0)
        return setError(error, CV_ERR_BAD_ARGUMENT);
    std::string why;
    if (!huemaro::cxf::parse(std::string_view(text, static_cast<std::size_t>(length)), stream->document, &why)) {
        vireon::logFailure("CVCxf3ReadStream", why, CV_ERR_CXF3_PARSE);
        return setError(error, CV_ERR_CXF3_PARSE);
    }
    setError(error, CV_NO_ERROR);
}

CVColorRef* CVCxf3GetColors(CVCxf3StreamRef stream, CVUniStringRef objectType, int* count, int* error)
{
    if (count)
        *count = 0;
    if (!stream || !objectType || !count) {
        setError(error, CV_ERR_BAD_ARGUMENT);
        return nullptr;
    }
    const std::vector<CVColor> colors = vireon::api::colorsOf(stream->document, vireon::utf8Of(objectType));
    if (colors.empty()) {
        setError(error, CV_ERR_CXF3_CONTENT);
        return nullptr;
    }
    CVColorRef* chart = vireon::api::newChart(colors, error);
    if (chart)
        *count = static_cast<int>(colors.size());
    return chart;
}

void CVCxf3GetDisplayProfileParams(CVCxf3StreamRef stream, CVProfileDisplayParamsRef params, int* error)
{
    if (!stream || !params)
        return setError(error, CV_ERR_BAD_ARGUMENT);
    const bool loaded = vireon::api::loadParameters(stream->document, *params);
    setError(error, loaded ? int(CV_NO_ERROR) : int(CV_ERR_CXF3_CONTENT));
}

void CVCxf3GetCustomAttributes(CVCxf3StreamRef stream, CVNameValueMapRef map, int* error)
{
    if (!stream || !map)
        return setError(error, CV_ERR_BAD_ARGUMENT);
    for (const auto& [name, value] : vireon::api::customAttributesOf(stream->document).entries)
        map->set(name, value);
    setError(error, CV_NO_ERROR);
}

} // extern "C"
