#include "build/api/color.h"

#include "core/engine_support.h"

#include <cmath>
#include <new>

using vireon::setError;

namespace vireon::api {

int coordinatesOf(int space)
{
    switch (space) {
    case CV_COLORSPACE_XYZ:
    case CV_COLORSPACE_LAB:
    case CV_COLORSPACE_RGB:
        return 3;
    case CV_COLORSPACE_CMYK:
        return 4;
    default:
        return 0;
    }
}

CVColorRef newColor(int space, std::vector<double> values)
{
    auto* color = new (std::nothrow) CVColor;
    if (color) {
        color->space = space;
        color->values = std::move(values);
    }
    return color;
}

CVColorRef* newChart(const std::vector<CVColor>& colors, int* error)
{
    setError(error, CV_NO_ERROR);
    if (colors.empty())
        return nullptr;
    auto* chart = new (std::nothrow) CVColorRef[colors.size()]();
    if (!chart) {
        setError(error, CV_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    for (std::size_t i = 0; i < colors.size(); ++i) {
        chart[i] = newColor(colors[i].space, colors[i].values);
        if (!chart[i]) {
            CVReleaseChart(chart, static_cast<int>(i));
            setError(error, CV_ERR_OUT_OF_MEMORY);
            return nullptr;
        }
    }
    return chart;
}

} // namespace vireon::api

extern "C" {

CVColorRef CVColorCreate(const double* values, int count, int colorSpace, int* error)
{
    const int expected = vireon::api::coordinatesOf(colorSpace);
    if (!values || expected == 0 || count != expected) {
        setError(error, CV_ERR_BAD_ARGUMENT);
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) {
            setError(error, CV_ERR_BAD_ARGUMENT);
            return nullptr;
        }
    }
    CVColorRef color = vireon::api::newColor(colorSpace, std::vector<double>(values, values + count));
    setError(error, color ? CV_NO_ERROR : CV_ERR_OUT_OF_MEMORY);
    return color;
}

CVColorRef CVColorCopy(CVColorRef color, int* error)
{
    if (!color) {
        setError(error, CV_ERR_BAD_ARGUMENT);
        return nullptr;
    }
    CVColorRef copy = vireon::api::newColor(color->space, color->values);
    setError(error, copy ? CV_NO_ERROR : CV_ERR_OUT_OF_MEMORY);
    return copy;
}

int CVColorGetNumberOfCoordinates(CVColorRef color, int* error)
{
    setError(error, color ? CV_NO_ERROR : CV_ERR_BAD_ARGUMENT);
    return color ? static_cast<int>(color->values.size()) : 0;
}

void CVColorGetCoordinates(CVColorRef color, double* values, int capacity, int* error)
{
    if (!color || !values || capacity < 0)
        return setError(error, CV_ERR_BAD_ARGUMENT);
    if (capacity < static_cast<int>(color->values.size()))
        return setError(error, CV_ERR_BUFFER_TOO_SMALL);
    for (std::size_t i = 0; i < color->values.size(); ++i)
        values[i] = color->values[i];
    setError(error, CV_NO_ERROR);
}

int CVColorGetColorSpace(CVColorRef color, int* error)
{
    setError(error, color ? CV_NO_ERROR : CV_ERR_BAD_ARGUMENT);
    return color ? color->space : CV_COLORSPACE_OTHER;
}

void CVColorRelease(CVColorRef color)
{
    delete color;
}

void CVReleaseChart(CVColorRef* colors, int count)
{
    if (!colors)
        return;
    for (int i = 0; i < count; ++i)
        delete colors[i];
    delete[] colors;
}

} // extern "C"
