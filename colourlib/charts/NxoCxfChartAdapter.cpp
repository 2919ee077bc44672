/*
 * Reads CxF documents into chart data sets, writes data sets back as documents and fills spectral
 * ink descriptions. A read goes through load, which keys the file by canonical path, size and
 * modification time and either reuses the process-wide cached document (only with the cache flag
 * set) or parses the file and caches it. read then groups the objects by type in first-appearance
 * order and hands each group to readSampleSet, which turns each object into one Sample with
 * readSample and uses matches and setSignature to pick the samples and the set's colour space; the
 * first group yielding a set wins. Writing drops the cached document and builds one sample set per
 * data set with addSampleSet.
 */
#include "charts/NxoCxfChartAdapter.h"

#include "colour/NxoColorConversion.h"
#include "colour/NxoCxfDocumentCache.h"
#include "colour/NxoSpectralData.h"
#include "print/NxoSpectralInk.h"

#include <cxf/cxf_document.h>

#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace cxf = huemaro::cxf;

// Incremented in load only after a successful parse, never on a cache hit; nxoCxfDocumentsParsed
// reports it.
long documentsParsed = 0;

// The colour spaces that have a name of their own in a document.
struct SpaceName {
    NxoSignature signature;
    const char* name;
};
// Used both ways: schemeSignature maps a tag's text to a signature, addSampleSet maps a signature
// back to its text; anything missing here falls back to nxoStringToSignature or
// nxoSignatureToString.
constexpr SpaceName spaceNames[] = {
    {nxoSigLab, "CIELab"}, {nxoSigLuv, "CIELuv"}, {nxoSigLCh, "CIELCh"}, {nxoSigLChu, "CIELChuv"},
    {nxoSigXYZ, "CIEXYZ"}, {nxoSigYxy, "CIExyY"}, {nxoSigLabm, "LABmg"}, {nxoSigLChm, "LCHmg"},
    {nxoSigRGB, "RGB"},    {nxoSigCMYK, "CMYK"},
};
// The tag that carries a colour scheme's space.
constexpr const char* spaceTag = "ColorSpaceDescription.Type";

// The cache key: the file's canonical path, size and modification time, so
// that a changed or replaced file is read again.
bool fileKey(const char* path, std::string* key)
{
    // realpath with a null buffer returns malloc'd memory, hence std::free below; a missing file
    // fails here, and load then drops the cache and reports no document. Example key:
    // "/d/c.cxf\n5120\n42.7", so a rewrite of the same size with a new timestamp misses the cache.
    char* canonical = realpath(path, nullptr);
    if (!canonical)
        return false;
    struct stat info {};
    const bool ok = stat(canonical, &info) == 0;
    if (ok) {
        *key = std::string(canonical) + "\n" + std::to_string(info.st_size) + "\n" + std::to_string(info.st_mtim.tv_sec)
               + "." + std::to_string(info.st_mtim.tv_nsec);
    }
    std::free(canonical);
    return ok;
}

struct Sample {
    NxoSignature signature = 0;
    int spectrumType = 0;
    double values[nxoMaxChannels] = {};
    // Only spectra that cannot be placed on the 380..730 nm grid: the
    // document is damaged, and reading on without the patch would shift every
    // later one.
    bool misplacedSpectrum = false;
};

bool placeSpectrum(const cxf::ColorValue& colour, Sample* sample)
{
    const std::size_t count = colour.values.size();
    // Only spectra in the grid's own step fit, and they may start late or end early: one starting
    // 20 nm after the first grid wavelength with 30 values lands at bands 2..31, provided k +
    // count stays within the band count; the uncovered bands keep their zeros.
    if (colour.increment != nxoSpectrumStepNm || count < 1 || count > std::size_t(nxoSpectrumBands))
        return false;
    const int offset = colour.startWavelength - nxoSpectrumFirstNm;
    if (offset < 0 || offset % nxoSpectrumStepNm != 0)
        return false;
    const std::size_t k = std::size_t(offset / nxoSpectrumStepNm);
    if (k + count > std::size_t(nxoSpectrumBands))
        return false;
    for (std::size_t i = 0; i < count; ++i)
        sample->values[k + i] = colour.values[i];
    sample->signature = nxoSigSpectrum;
    // Only emission or reflectance come from here; the spectrum type later decides which spectra
    // may share a set in matches.
    sample->spectrumType = colour.emissive ? nxoCxfSpectrumEmission : nxoCxfSpectrumReflectance;
    return true;
}

NxoSignature schemeSignature(const cxf::Object& object, std::size_t channels)
{
    // The first tag named spaceTag decides; an unknown text goes through nxoStringToSignature, and
    // a zero result is rejected by readSample's channel check. Without such a tag one value means
    // gray, n values an n-colour signature.
    for (const cxf::NameValue& tag : object.tags) {
        if (tag.name != spaceTag)
            continue;
        for (const SpaceName& space : spaceNames)
            if (tag.value == space.name)
                return space.signature;
        return nxoStringToSignature(tag.value.c_str());
    }
    return channels == 1 ? nxoSigGray : nxoNColorSignature(int(channels));
}

// The first colour of the object that yields values decides; an object
// whose only values are misplaced spectra is marked as such.
Sample readSample(const cxf::Object& object)
{
    bool misplaced = false;
    for (const cxf::ColorValue& colour : object.colors) {
        Sample sample;
        // An off-grid spectrum only marks the object; a later usable colour of the same object
        // still becomes the sample and the mark is dropped.
        if (colour.kind == cxf::ColorKind::Spectrum) {
            if (placeSpectrum(colour, &sample))
                return sample;
            misplaced = true;
            continue;
        }
        // More than 10 values are skipped, matching the 10 values copied into NxoColorValues in
        // readSampleSet.
        if (colour.values.empty() || colour.values.size() > 10)
            continue;
        switch (colour.kind) {
        case cxf::ColorKind::XYZ:
            sample.signature = nxoSigXYZ;
            break;
        case cxf::ColorKind::Lab:
            sample.signature = nxoSigLab;
            break;
        case cxf::ColorKind::RGB:
            sample.signature = nxoSigRGB;
            break;
        case cxf::ColorKind::CMYK:
            sample.signature = nxoSigCMYK;
            break;
        default:
            sample.signature = schemeSignature(object, colour.values.size());
            break;
        }
        // Rejects an unknown signature and a count mismatch, e.g. a Lab value carrying four
        // numbers, so the next colour of the object is tried.
        if (sample.signature == 0 || std::size_t(nxoChannelCount(sample.signature)) != colour.values.size())
            continue;
        for (std::size_t i = 0; i < colour.values.size(); ++i)
            sample.values[i] = colour.values[i];
        // RGB is rescaled to 0..255 from the value's own range: with maxRange 1, 0.5 becomes
        // 127.5; a range of 0 or less leaves the values as read.
        if (colour.kind == cxf::ColorKind::RGB && colour.maxRange > 0)
            for (std::size_t i = 0; i < 3; ++i)
                sample.values[i] *= 255.0 / colour.maxRange;
        return sample;
    }
    Sample none;
    none.misplacedSpectrum = misplaced;
    return none;
}

// Wanted 0 accepts any sample with a signature; an equal signature accepts, except that a spectrum
// must also have the wanted spectrum type unless that is 0; unequal signatures pass only when both
// are colorimetric, e.g. an XYZ sample for a Lab wish.
bool matches(const Sample& sample, NxoSignature wanted, int wantedType)
{
    if (sample.signature == 0)
        return false;
    if (wanted == 0)
        return true;
    if (sample.signature == wanted)
        return wanted != nxoSigSpectrum || wantedType == 0 || wantedType == sample.spectrumType;
    return nxoIsColorimetricSignature(sample.signature) && nxoIsColorimetricSignature(wanted);
}

// The set's signature: a colorimetric wish is answered in the wished space
// (the samples are converted), anything else in the first sample's own.
NxoSignature setSignature(NxoSignature found, NxoSignature wanted)
{
    // Example: first matching sample XYZ and wish Lab give a Lab set, and each sample is converted
    // into Lab when filled in.
    return found != wanted && nxoIsColorimetricSignature(found) && nxoIsColorimetricSignature(wanted) ? wanted : found;
}

// Null when the objects hold no matching sample; *damaged is set when one of
// them holds a spectrum off the grid, which fails the whole read.
TestChartDataImplementation* readSampleSet(const std::vector<const cxf::Object*>& objects, int rowLength,
                                           NxoSignature wanted, int wantedType, bool* damaged)
{
    std::vector<Sample> samples;
    samples.reserve(objects.size());
    // The damage check runs before any matching, so one off-grid spectrum anywhere in this type
    // fails the read even if the wanted samples lie elsewhere.
    for (const cxf::Object* object : objects) {
        samples.push_back(readSample(*object));
        if (samples.back().misplacedSpectrum) {
            *damaged = true;
            return nullptr;
        }
    }
    NxoSignature found = 0;
    int foundType = 0;
    int count = 0;
    // The first matching sample fixes found and foundType; it and every later sample are then
    // counted only if they match those, so a reflectance set leaves out emission spectra that
    // follow.
    for (const Sample& sample : samples) {
        if (found == 0) {
            if (!matches(sample, wanted, wantedType))
                continue;
            found = sample.signature;
            foundType = sample.spectrumType;
        }
        if (matches(sample, found, foundType))
            ++count;
    }
    // Zero means this type holds nothing wanted, and read moves on to the next type.
    if (count == 0 || count > nxoChartMaxPatches)
        return nullptr;
    const NxoSignature signature = setSignature(found, wanted);
    TestChartDataImplementation* set =
        nxoCreateChartData(signature, count, rowLength >= 1 ? rowLength : int(std::sqrt(double(count))));
    if (!set)
        return nullptr;
    int j = 0;
    bool ok = true;
    // The second pass walks the objects in the same order and applies the same test, so patch j is
    // the j-th counted sample; the first failure ends the loop.
    for (std::size_t i = 0; i < objects.size() && ok && j < count; ++i) {
        const Sample& sample = samples[i];
        if (!matches(sample, found, foundType))
            continue;
        if (signature == nxoSigSpectrum) {
            ok = set->setValuesAny(std::int16_t(j), sample.values) == nxoNoErr;
        } else {
            NxoColorValues in{};
            NxoColorValues out{};
            // Only the first 10 values are copied, which readSample guarantees cover every
            // non-spectral sample.
            for (int k = 0; k < 10; ++k)
                in.v[k] = sample.values[k];
            ok = nxoConvertColor(sample.signature, in, signature, &out) == nxoNoErr
                 && set->setValues(std::int16_t(j), out.v) == nxoNoErr;
        }
        if (ok && !objects[i]->name.empty())
            ok = nxoSetChartPatchName(set, j, objects[i]->name.c_str()) == nxoNoErr;
        if (ok)
            ++j;
    }
    // Emission or ambient spectra are marked with the ILLUMINATION_NAME keyword "Emission".
    if (ok && j == count && (foundType == nxoCxfSpectrumEmission || foundType == nxoCxfSpectrumAmbient))
        ok = set->setKeyword("ILLUMINATION_NAME", "Emission") == nxoNoErr;
    // j == count also confirms that every counted sample reached the set; otherwise the partly
    // filled set is freed.
    if (!ok || j != count) {
        delete set;
        return nullptr;
    }
    return set;
}

// NXOROWLENGTH is looked up first, then Height; the first tag present decides even when its value
// is out of range: "0" gives -1, "12x" gives 12.
int rowLengthOf(const cxf::Document& document)
{
    for (const char* name : {"NXOROWLENGTH", "Height"}) {
        if (const auto text = document.headerTag(name)) {
            const long value = std::strtol(text->c_str(), nullptr, 10);
            return value > 0 && value <= nxoChartMaxPatches ? int(value) : -1;
        }
    }
    return -1;
}

bool readFile(const char* path, std::string* text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream content;
    content << file.rdbuf();
    // A stream error without end of file means the read stopped early, so the partial text is not
    // parsed.
    if (!file && !file.eof())
        return false;
    *text = content.str();
    return true;
}

// Lab, XYZ, RGB and CMYK get their own colour kinds, Lab and XYZ with a D50, 2-degree
// specification; other signatures of 1 to 10 channels become generic channels named "0", "1", …
// with a space tag; anything else returns false, which fails the write.
bool addSampleSet(cxf::Document& document, const char* type, const TestChartDataImplementation& set)
{
    const NxoSignature signature = set.signature();
    const int channels = nxoChannelCount(signature);
    cxf::ColorValue model;
    std::string spaceName;
    if (signature == nxoSigSpectrum) {
        model.kind = cxf::ColorKind::Spectrum;
        model.emissive = set.isEmission() != 0;
    } else if (signature == nxoSigLab || signature == nxoSigXYZ || signature == nxoSigRGB || signature == nxoSigCMYK) {
        model.kind = signature == nxoSigLab   ? cxf::ColorKind::Lab
                     : signature == nxoSigXYZ ? cxf::ColorKind::XYZ
                     : signature == nxoSigRGB ? cxf::ColorKind::RGB
                                              : cxf::ColorKind::CMYK;
        model.specification = signature == nxoSigLab || signature == nxoSigXYZ ? "D50_2" : "";
    } else if (channels >= 1 && channels <= 10) {
        model.kind = cxf::ColorKind::Channels;
        for (int k = 0; k < channels; ++k)
            model.channelNames.push_back(std::to_string(k));
        char text[8];
        spaceName = nxoSignatureToString(signature, text);
        for (const SpaceName& space : spaceNames)
            if (space.signature == signature)
                spaceName = space.name;
    } else {
        return false;
    }
    if (!model.specification.empty())
        document.setSpecification({model.specification, "D50", "2_Degree", "", ""});
    for (int i = 0; i < set.count(); ++i) {
        cxf::Object object;
        object.type = type;
        char name[1024];
        nxoChartPatchName(&set, i, name, sizeof name);
        object.name = name;
        // Object ids are the type plus a 1-based index, e.g. "Data-1", "Reference-3".
        object.id = std::string(type) + "-" + std::to_string(i + 1);
        cxf::ColorValue colour = model;
        double values[nxoMaxChannels] = {};
        set.getValuesAny(std::int16_t(i), values);
        // Only the signature's channel count of values is stored, out of the zeroed buffer of
        // nxoMaxChannels.
        colour.values.assign(values, values + channels);
        object.colors.push_back(colour);
        if (!spaceName.empty())
            object.tags.push_back({spaceTag, spaceName});
        document.objects.push_back(std::move(object));
    }
    return true;
}

// The one reflectance spectrum of an object that covers the whole grid, or
// null when it has none or several.
const cxf::ColorValue* fullReflectance(const cxf::Object& object)
{
    // Any second spectrum, or any emissive or partial one, gives null even when a full reflectance
    // is also present; non-spectral colours are ignored.
    const cxf::ColorValue* found = nullptr;
    for (const cxf::ColorValue& colour : object.colors) {
        if (colour.kind != cxf::ColorKind::Spectrum)
            continue;
        if (found || colour.emissive || colour.startWavelength != nxoSpectrumFirstNm
            || colour.increment != nxoSpectrumStepNm || colour.values.size() != std::size_t(nxoSpectrumBands))
            return nullptr;
        found = &colour;
    }
    return found;
}

// The ink's object holds its spectrum and one further colour value, the
// paper's its spectrum alone.
bool isInkObject(const cxf::Object& object)
{
    // Two colours, one the full spectrum, so the other may be of any kind.
    return object.colors.size() == 2 && fullReflectance(object);
}

bool isPaperObject(const cxf::Object& object)
{
    return object.colors.size() == 1 && fullReflectance(object);
}

// Every object must share the first's type; exactly two objects may carry a full reflectance, the
// others are ignored, and the ink and paper may come in either order.
bool readInkDescription(const cxf::Document& document, spectralInk* ink)
{
    if (document.objects.empty())
        return false;
    const std::string& type = document.objects.front().type;
    std::vector<const cxf::Object*> spectral;
    for (const cxf::Object& object : document.objects) {
        if (object.type != type)
            return false; // more than one sample set
        if (fullReflectance(object))
            spectral.push_back(&object);
    }
    if (spectral.size() != 2)
        return false;
    const bool firstIsInk = isInkObject(*spectral[0]) && isPaperObject(*spectral[1]);
    if (!firstIsInk && !(isInkObject(*spectral[1]) && isPaperObject(*spectral[0])))
        return false;
    const cxf::Object& inkObject = *spectral[firstIsInk ? 0 : 1];
    const cxf::Object& paperObject = *spectral[firstIsInk ? 1 : 0];
    const std::vector<double>& inkValues = fullReflectance(inkObject)->values;
    const std::vector<double>& paperValues = fullReflectance(paperObject)->values;
    if (ink->setInkSample(inkValues.data(), nxoSpectrumBands) != nxoNoErr
        || ink->setPaper(paperValues.data(), nxoSpectrumBands) != nxoNoErr)
        return false;
    if (!inkObject.name.empty())
        ink->setInkName(inkObject.name.c_str());
    if (!paperObject.name.empty())
        ink->setPaperName(paperObject.name.c_str());
    return true;
}

class CXFImplementation : public CXFInterface {
public:
    // The adapter deletes itself, so no call may follow release.
    void release() override { delete this; }
    // Non-zero lets load return the cached document of an unchanged file; zero makes every read
    // parse again.
    void setCacheFlag(int flag) override { cacheFlag_ = flag; }

    NxoErr readChartData(const char* path, NxoSignature signature, TestChartDataImplementation** out) override
    {
        return read(path, signature, nxoCxfSpectrumAny, out);
    }

    NxoErr readSpectralChartData(const char* path, TestChartDataImplementation** out, int spectrumType) override
    {
        return read(path, nxoSigSpectrum, spectrumType, out);
    }

    NxoErr writeChartData(const char* path, const TestChartDataInterface* setObject,
                          const TestChartDataInterface* referenceObject) override
    {
        const TestChartDataImplementation* set = nxoChartImpl(setObject);
        const TestChartDataImplementation* reference = nxoChartImpl(referenceObject);
        if (!set || !path)
            return nxoErrBadArgument;
        // Dropping the cache before writing keeps load from handing out a document of a file that
        // is being replaced.
        NxoCxfDocumentCache::instance().release(); // the file may be the cached one
        try {
            cxf::Document document;
            document.creator = "Huemaro colour library";
            // Written so that rowLengthOf reads the same row length back.
            document.setHeaderTag("NXOROWLENGTH", std::to_string(set->rowLength()));
            if (!addSampleSet(document, "Data", *set)
                || (reference && !addSampleSet(document, "Reference", *reference)))
                return nxoErrCxfWrite;
            const std::string text = cxf::write(document);
            // The stream state is checked after close, so a failed open or a failed flush both
            // return nxoErrCxfWrite.
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file << text;
            file.close();
            return file ? nxoNoErr : nxoErrCxfWrite;
        } catch (const std::exception&) {
            return nxoErrCxfWrite;
        }
    }

    void freeChartObject(TestChartDataInterface* set) override { nxoDeleteChartData(set); }

    NxoErr readIntoObject(const char* path, spectralInk* ink) override
    {
        if (!path || !ink)
            return nxoErrBadArgument;
        try {
            const cxf::Document* document = load(path);
            // The document belongs to the cache; only the ink is changed here.
            return document && readInkDescription(*document, ink) ? nxoNoErr : nxoErrCxfRead;
        } catch (const std::exception&) {
            return nxoErrCxfRead;
        }
    }

private:
    NxoErr read(const char* path, NxoSignature signature, int spectrumType, TestChartDataImplementation** out)
    {
        if (!out)
            return nxoErrBadArgument;
        // A null out is a bad argument while a null path is a read error, as the header states.
        if (!path)
            return nxoErrCxfRead;
        try {
            const cxf::Document* document = load(path);
            if (!document)
                return nxoErrCxfRead;
            const int rowLength = rowLengthOf(*document);
            // Types are kept in first-appearance order, so the sample set that appears first in
            // the document is tried first.
            std::vector<std::string> types;
            for (const cxf::Object& object : document->objects) {
                bool known = false;
                for (const std::string& type : types)
                    known = known || type == object.type;
                if (!known)
                    types.push_back(object.type);
            }
            for (const std::string& type : types) {
                bool damaged = false;
                TestChartDataImplementation* set =
                    readSampleSet(document->objectsOfType(type), rowLength, signature, spectrumType, &damaged);
                // Damage aborts the whole read even when a later type would have matched.
                if (damaged)
                    return nxoErrCxfRead;
                if (set) {
                    *out = set;
                    return nxoNoErr;
                }
            }
        } catch (const std::exception&) {
        }
        return nxoErrCxfRead;
    }

    const cxf::Document* load(const char* path)
    {
        NxoCxfDocumentCache& cache = NxoCxfDocumentCache::instance();
        std::string key;
        // A file that cannot be keyed also drops the cached document.
        if (!fileKey(path, &key)) {
            cache.release();
            return nullptr;
        }
        if (cacheFlag_)
            if (const cxf::Document* cached = cache.find(key))
                return cached;
        // The cache is emptied before parsing, so a failed parse leaves nothing cached; the
        // pointer returned below is owned by the cache and lives until the next release by load or
        // writeChartData.
        cache.release();
        std::string text;
        cxf::Document document;
        if (!readFile(path, &text) || !cxf::parse(text, document))
            return nullptr;
        ++documentsParsed;
        if (cache.remember(key, std::move(document)) != nxoNoErr)
            return nullptr;
        return cache.find(key);
    }

    int cacheFlag_ = 0;
};

} // namespace

CXFInterface* nxoCreateCXFInterface()
{
    // nothrow new yields null on allocation failure, as the header promises.
    return new (std::nothrow) CXFImplementation;
}

long nxoCxfDocumentsParsed()
{
    return documentsParsed;
}
