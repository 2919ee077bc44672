/* Vireon: colours, colour conversion, colour differences, transforms and the image transform. */
#ifndef VIREON_VIREON_COLOR_H
#define VIREON_VIREON_COLOR_H

#include "vireon/vireon_base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Error codes of the profile-building half (200-299, beside vireon_base.h). */
enum {
    CV_ERR_PATCH_COUNT = 200,        /* no patches, too few to build, or targets and measurements differ in number */
    CV_ERR_PATCH_KIND = 201,         /* a target that is not RGB 0..255 or a measurement that is not XYZ */
    CV_ERR_NO_WHITE = 202,           /* no patch shows white (255, 255, 255) */
    CV_ERR_BAD_READING = 203,        /* a negative or non-finite measurement */
    CV_ERR_NOT_MONOTONE = 204,       /* a brighter level of a ramp reads darker */
    CV_ERR_OUTLIER = 205,            /* a reading far off every other (instrument lifted off the screen) */
    CV_ERR_NOT_BUILT = 206,          /* saving before a successful build */
    CV_ERR_FIT_FAILED = 207,         /* the readings do not determine a display model */
    CV_ERR_TARGET_UNREACHABLE = 208, /* the target white or luminance lies outside what the display shows */
    CV_ERR_CXF3_PARSE = 209,         /* CxF3 text that is not a CxF3 document */
    CV_ERR_CXF3_CONTENT = 210,       /* a CxF3 document without the object type or parameters asked for */
    CV_ERR_PARAMETER = 211,          /* a parameter value outside its range */
    CV_ERR_COLOR_CONVERSION = 212,   /* a colour of a kind the call cannot convert */
    CV_ERR_TRANSFORM = 213,          /* LittleCMS could not build or run the transform */
    CV_ERR_IMAGE_FORMAT = 214,       /* an image the image transform cannot read or write */
    CV_ERR_PROFILE_WRITE = 215,      /* the profile could not be composed */
    CV_ERR_IMAGE_16BIT = 46,         /* CVImageTransform: the image has 16 bits per sample */
    CV_ERR_IMAGE_NO_PROFILE = 100    /* CVImageTransform only: the image carries no ICC profile */
};

/* Colours: kind is a colour-space code of vireon_base.h (0 XYZ, 1 Lab, 5 RGB 0..255, 9 CMYK 0..100).
 * CVColorCreate copies `count` values; XYZ, Lab and RGB take 3, CMYK 4. */
CVColorRef CVColorCreate(const double* values, int count, int colorSpace, int* error);
CVColorRef CVColorCopy(CVColorRef color, int* error);
int CVColorGetNumberOfCoordinates(CVColorRef color, int* error);
/* Copies at most `capacity` coordinates into values; CV_ERR_BUFFER_TOO_SMALL (nothing written) when fewer than the colour has. */
void CVColorGetCoordinates(CVColorRef color, double* values, int capacity, int* error);
int CVColorGetColorSpace(CVColorRef color, int* error);
void CVColorRelease(CVColorRef color);
/* Releases every colour of an array the engine handed out, then the array. */
void CVReleaseChart(CVColorRef* colors, int count);

/* XYZ (Y = 100 for the D50 white) <-> Lab (D50). A new colour. */
CVColorRef CVConvertColor(CVColorRef color, int targetColorSpace, int* error);
/* Spectra: `count` (36) bands 380..730 nm by 10 nm. illuminant 0 D50, 1 D65; observer 0 CIE 1931 2 degrees.
 * Reflectance to XYZ scaled to Y = 100 for the perfect reflector; to Lab relative to `white`
 * (an XYZ colour on the 0..1 scale, null for the illuminant's white). */
CVColorRef CVConvertSpectralToXyz(const double* spectrum, int illuminant, int observer, int count, int* error);
CVColorRef CVConvertSpectralToLab(const double* spectrum, int illuminant, int observer, int count, CVColorRef white,
                                  int* error);
/* Illuminance (lux) of a spectral irradiance in W/(m^2 nm). */
double CVGetLUXFromSpectral(const double* spectrum, int count, int* error);
/* CIEDE2000 between two Lab colours with the weights kL, kC, kH. */
double CVCalculateDeltaE2000(CVColorRef lab1, CVColorRef lab2, double kL, double kC, double kH, int* error);

/* Transforms between two profiles (the source first); intent 0 perceptual, 1 relative colorimetric,
 * 2 saturation, 3 absolute colorimetric. A colour's kind must match its profile's colour space
 * (XYZ and Lab profiles take XYZ and Lab colours). */
CVTransformRef CVTransformCreate(CVProfileRef source, CVProfileRef destination, int intent, int* error);
CVColorRef CVTransformColor(CVTransformRef transform, CVColorRef color, int* error);
void CVTransformRelease(CVTransformRef transform);

/* Converts an 8-bit RGB TIFF with an embedded ICC profile to the display profile at profilePath
 * and writes the result as an 8-bit RGB TIFF (replacing outputPath atomically).
 * CV_ERR_IMAGE_16BIT for 16-bit images, CV_ERR_IMAGE_NO_PROFILE when none is embedded. */
void CVImageTransform(CVUniStringRef imagePath, CVUniStringRef profilePath, CVUniStringRef outputPath, int* error);

#ifdef __cplusplus
}
#endif

#endif
