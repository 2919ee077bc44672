// Coder format: the magic "CVC1", then one tagged value. Integers are little
// endian; lengths and counts are 32-bit. Records are encoded field by field
// with 0x00 marking an absent optional field.
#include "Coder.h"

#include "base/bytes.h"

#include <cstring>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "Records.h"
#include "cvdevice/CVCoder.h"
#include "cvdevice/CVLog.h"
#include "cvdevice/CVValues.h"

namespace cvd {
namespace {

// Written before the root value in every encoding; decodeObject refuses input that does not start
// with it.
constexpr char kMagic[4] = {'C', 'V', 'C', '1'};
// The nesting limit shared by encoder and decoder. Deeper input fails instead of recursing
// further.
constexpr int kMaxDepth = 64;

// One byte before each value. Tags from 0x06 up are records, and the reader decodes them through
// Reader::record.
enum Tag : uint8_t {
    TagNull = 0x00,
    TagString = 0x01,
    TagNumber = 0x02,
    TagArray = 0x03,
    TagDictionary = 0x04,
    TagData = 0x05,
    TagReceipt = 0x06,
    TagCommand = 0x07,
    TagResponse = 0x08,
    TagMeasurementSet = 0x09,
    TagMeasurement = 0x0A,
    TagColor = 0x0B,
    TagDevice = 0x0C,
};

// The bits of the single flags byte in a device record. Decoding refuses flags above 31, the sum
// of all five.
enum DeviceFlag : uint8_t {
    FlagConnected = 1,
    FlagEnabled = 2,
    FlagAvailable = 4,
    FlagProxy = 8,
    FlagSoftware = 16
};

// ---- Encoding ----

class Writer {
public:
    // Appends to the caller's vector, which must outlive the Writer.
    explicit Writer(std::vector<uint8_t>& out)
        : out_(out)
    {
    }

    void byte(uint8_t value) { out_.push_back(value); }
    void u32(uint32_t value) { hbase::appendLittleEndian(out_, value); }
    void u64(uint64_t value) { hbase::appendLittleEndian(out_, value); }
    void bytes(const void* data, size_t length)
    {
        auto* p = static_cast<const uint8_t*>(data);
        out_.insert(out_.end(), p, p + length);
    }

    // Writes a tag and its body. Returns false when a length exceeds 32 bits, nesting passes
    // kMaxDepth, or the type has no encoding. Bytes already appended stay in place, and
    // encodeObject trims them.
    bool value(CVTypeRef ref, int depth);
    // Optional field: 0x00 when absent.
    bool optional(CVTypeRef ref, int depth)
    {
        if (!ref) {
            byte(TagNull);
            return true;
        }
        return value(ref, depth);
    }

private:
    // A count, then each element.
    bool sequence(const std::vector<CVTypeRef>& items, int depth)
    {
        // Elements are written at the depth the caller passes, which is already next.
        if (!sized(items.size()))
            return false;
        for (CVTypeRef item : items)
            if (!value(item, depth))
                return false;
        return true;
    }

    bool sized(size_t length)
    {
        // The format has only 32-bit lengths, so a longer string, container or byte run cannot be
        // written.
        if (length > UINT32_MAX)
            return false;
        u32(static_cast<uint32_t>(length));
        return true;
    }

    std::vector<uint8_t>& out_;
};

bool Writer::value(CVTypeRef ref, int depth)
{
    // The root is at depth 0 and its direct elements at 1, so at most kMaxDepth + 1 levels are
    // written.
    if (depth > kMaxDepth)
        return false;
    const int next = depth + 1;
    switch (ref->type) {
    case kCVTypeIDString: {
        auto* s = static_cast<const StringObject*>(ref);
        byte(TagString);
        if (!sized(s->length))
            return false;
        bytes(s->text, s->length);
        return true;
    }
    case kCVTypeIDNumber: {
        auto* n = static_cast<const NumberObject*>(ref);
        byte(TagNumber);
        // The kind byte tells the reader how to read the following 8 bytes. For a double, they are
        // its bit pattern copied with memcpy. For other kinds, they are the integer as an unsigned
        // value, so -1 is written as all ones.
        byte(static_cast<uint8_t>(n->kind));
        uint64_t bits;
        if (n->kind == NumberObject::Double)
            std::memcpy(&bits, &n->real, sizeof bits);
        else
            bits = static_cast<uint64_t>(n->integer);
        u64(bits);
        return true;
    }
    case kCVTypeIDArray:
        byte(TagArray);
        return sequence(static_cast<const ArrayObject*>(ref)->items, next);
    case kCVTypeIDDictionary: {
        auto& entries = static_cast<const DictionaryObject*>(ref)->entries;
        byte(TagDictionary);
        if (!sized(entries.size()))
            return false;
        // Keys are written as any value, but the reader accepts only string keys.
        for (auto& entry : entries)
            if (!value(entry.first, next) || !value(entry.second, next))
                return false;
        return true;
    }
    case kCVTypeIDData: {
        auto& data = static_cast<const DataObject*>(ref)->bytes;
        byte(TagData);
        if (!sized(data.size()))
            return false;
        bytes(data.data(), data.size());
        return true;
    }
    case kCVTypeIDReceipt: {
        auto* r = static_cast<const ReceiptObject*>(ref);
        byte(TagReceipt);
        // Written as the fromSend byte (1 or 0), the process ID and serial as 64-bit values, then
        // the label with its length.
        byte(r->fromSend ? 1 : 0);
        u64(static_cast<uint64_t>(r->processID));
        u64(r->serial);
        if (!sized(r->label.size()))
            return false;
        bytes(r->label.data(), r->label.size());
        return true;
    }
    case kCVTypeIDDeviceCommand: {
        auto* c = static_cast<const CommandObject*>(ref);
        byte(TagCommand);
        // name and arguments go through value without a null test, so they must be set. The last
        // four fields may be absent.
        return value(c->name, next) && value(c->arguments, next) && optional(c->data, next)
               && optional(c->devicePath, next) && optional(c->deviceName, next) && optional(c->receipt, next);
    }
    case kCVTypeIDDeviceCommandResponse: {
        auto* r = static_cast<const ResponseObject*>(ref);
        byte(TagResponse);
        if (!value(r->command, next))
            return false;
        // The code is written as its unsigned bits; the reader casts it back to int32_t, so
        // negative codes come through unchanged.
        u32(static_cast<uint32_t>(r->code));
        return value(r->message, next) && optional(r->data, next) && optional(r->measurements, next);
    }
    case kCVTypeIDMeasurementSet:
        byte(TagMeasurementSet);
        return sequence(static_cast<const MeasurementSetObject*>(ref)->measurements, next);
    case kCVTypeIDMeasurement: {
        auto* m = static_cast<const MeasurementObject*>(ref);
        byte(TagMeasurement);
        // The colors are a counted sequence with no tag of their own, followed by the attributes
        // dictionary.
        return optional(m->mode, next) && sequence(m->colors, next) && value(m->attributes, next);
    }
    case kCVTypeIDMeasurementColor: {
        auto* c = static_cast<const ColorObject*>(ref);
        byte(TagColor);
        return value(c->space, next) && value(c->values, next) && value(c->attributes, next);
    }
    case kCVTypeIDDevice: {
        auto* d = static_cast<const DeviceObject*>(ref);
        byte(TagDevice);
        if (!optional(d->name, next) || !optional(d->path, next) || !optional(d->serialNumber, next)
            || !optional(d->mode, next) || !optional(d->modes, next))
            return false;
        // The reader accepts this back only as -1, 0 or 1 once it is reinterpreted as signed.
        u32(static_cast<uint32_t>(d->calibrationStatus));
        byte(static_cast<uint8_t>((d->connected ? FlagConnected : 0) | (d->enabled ? FlagEnabled : 0)
                                  | (d->available ? FlagAvailable : 0) | (d->proxy ? FlagProxy : 0)
                                  | (d->softwareMeasurement ? FlagSoftware : 0)));
        if (!value(d->attributes, next) || !optional(d->lockHolder, next) || !optional(d->serviceVersion, next))
            return false;
        u32(d->changes);
        return true;
    }
    default:
        // Any other type makes the whole encoding fail.
        return false;
    }
}

// ---- Decoding ----

// Owns a decoded reference until it is handed on.
class Owned {
public:
    Owned() = default;
    explicit Owned(CVTypeRef ref)
        : ref_(ref)
    {
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    // Releases whatever has not been taken, so an early return in the reader frees partial
    // results.
    ~Owned() { releaseStored(ref_); }
    CVTypeRef get() const { return ref_; }
    // Hands ownership on and leaves this holder empty.
    CVTypeRef take()
    {
        CVTypeRef ref = ref_;
        ref_ = nullptr;
        return ref;
    }
    explicit operator bool() const { return ref_ != nullptr; }
    // Always returns true, so decoders can end with return out.reset(...).
    bool reset(CVTypeRef ref)
    {
        releaseStored(ref_);
        ref_ = ref;
        return true;
    }

private:
    CVTypeRef ref_ = nullptr;
};

// Integers are little-endian.
class Reader : public hbase::ByteReader {
public:
    // maxElements limits how many values the whole input may decode into. Every value uses one,
    // including null tags and dictionary keys.
    Reader(const uint8_t* bytes, size_t length, size_t maxElements)
        : ByteReader(bytes, length)
        , elementsLeft_(maxElements)
    {
    }

    // True once the input held more values than the caller allows.
    bool overLimit() const { return overLimit_; }

    bool byte(uint8_t& value) { return u8(value); }
    bool u32(uint32_t& value) { return u32le(value); }
    bool u64(uint64_t& value) { return u64le(value); }
    // A length that must fit in what is left (count × minimum element size).
    bool count(uint32_t& value, size_t minimumElementSize)
    {
        // Refuses counts that the remaining bytes could not hold, before anything is allocated.
        // For example, an array claiming 1000 items with only 10 bytes left fails at once. The
        // product is computed in 64 bits, so it cannot wrap.
        return u32(value) && static_cast<uint64_t>(value) * minimumElementSize <= remaining();
    }

    // Any value, or null for the 0x00 tag when allowNull.
    bool value(Owned& out, int depth, bool allowNull);
    // A value of one type (or absent when optional).
    bool typed(Owned& out, CVTypeID type, int depth, bool optional)
    {
        // A null from an optional field passes; a value of the wrong type fails the decode.
        if (!value(out, depth, optional))
            return false;
        return !out || out.get()->type == type;
    }

private:
    bool string(Owned& out);
    // The records, one decoder per tag; next is the depth of their fields.
    bool record(uint8_t tag, Owned& out, int next);
    bool receipt(Owned& out, int next);
    bool command(Owned& out, int next);
    bool response(Owned& out, int next);
    bool measurementSet(Owned& out, int next);
    bool measurement(Owned& out, int next);
    bool color(Owned& out, int next);
    bool device(Owned& out, int next);

    size_t elementsLeft_;
    bool overLimit_ = false;
};

bool Reader::string(Owned& out)
{
    uint32_t length;
    const uint8_t* start;
    // Each character needs one byte, so the count check and the span agree.
    if (!count(length, 1) || !span(length, start))
        return false;
    return out.reset(makeString(std::string(reinterpret_cast<const char*>(start), length)));
}

bool Reader::value(Owned& out, int depth, bool allowNull)
{
    if (depth > kMaxDepth)
        return false;
    // The limit is charged before the tag is read, so null tags count against it as well.
    if (elementsLeft_ == 0) {
        overLimit_ = true;
        return false;
    }
    --elementsLeft_;
    uint8_t tag;
    if (!byte(tag))
        return false;
    const int next = depth + 1;
    auto give = [&out](CVTypeRef ref) { return out.reset(ref); };
    switch (tag) {
    case TagNull:
        // A null tag is valid only where the caller allows one (optional fields). It is never
        // valid as the root, an array item or a dictionary entry.
        return allowNull;
    case TagString:
        return string(out);
    case TagNumber: {
        uint8_t kind;
        uint64_t bits;
        // Kinds beyond Boolean are refused.
        if (!byte(kind) || !u64(bits) || kind > NumberObject::Boolean)
            return false;
        auto* n = new NumberObject;
        n->kind = static_cast<NumberObject::Kind>(kind);
        if (n->kind == NumberObject::Double)
            std::memcpy(&n->real, &bits, sizeof bits);
        else
            n->integer = static_cast<int64_t>(bits);
        // A Boolean must hold 0 or 1. The object is not registered yet, so it is deleted directly.
        if (n->kind == NumberObject::Boolean && n->integer > 1) {
            delete n;
            return false;
        }
        return give(registerObject(n, kCVTypeIDNumber));
    }
    case TagArray: {
        uint32_t n;
        // Each item needs at least its tag byte, hence a minimum size of 1.
        if (!count(n, 1))
            return false;
        // If any item fails, the Owned wrapper releases the partial array.
        Owned array(makeArray());
        auto* a = static_cast<ArrayObject*>(const_cast<CVObject*>(array.get()));
        for (uint32_t i = 0; i < n; ++i) {
            Owned item;
            if (!value(item, next, false))
                return false;
            a->items.push_back(item.take());
        }
        return give(array.take());
    }
    case TagDictionary: {
        uint32_t n;
        // Each entry needs at least a key tag and a value tag, hence 2 bytes.
        if (!count(n, 2))
            return false;
        Owned dictionary(makeDictionary());
        auto* d = static_cast<DictionaryObject*>(const_cast<CVObject*>(dictionary.get()));
        // The keys seen so far, so that a duplicate costs one look-up rather than a scan
        // (the views point into key strings the dictionary keeps).
        std::unordered_set<std::string_view> keys;
        // The count check above bounds n by half the remaining bytes, which limits this
        // reservation.
        keys.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            Owned key, item;
            if (!typed(key, kCVTypeIDString, next, false) || !value(item, next, false))
                return false;
            auto* k = static_cast<const StringObject*>(key.get());
            if (!keys.emplace(k->text, k->length).second)
                return false; // duplicate keys never come from the encoder
            // Entries keep the order in which they were encoded.
            d->entries.emplace_back(key.take(), item.take());
        }
        return give(dictionary.take());
    }
    case TagData: {
        uint32_t length;
        const uint8_t* start;
        if (!count(length, 1) || !span(length, start))
            return false;
        auto* d = new DataObject;
        d->bytes.assign(start, start + length);
        return give(registerObject(d, kCVTypeIDData));
    }
    default:
        return record(tag, out, next);
    }
}

// A receipt holds no nested values, so the depth is unused.
bool Reader::receipt(Owned& out, int)
{
    uint8_t fromSend;
    uint64_t pid, serial;
    uint32_t length;
    const uint8_t* start;
    // fromSend must be 0 or 1.
    if (!byte(fromSend) || fromSend > 1 || !u64(pid) || !u64(serial) || !count(length, 1) || !span(length, start))
        return false;
    // A send receipt is rebuilt from the process ID and serial alone; its label bytes are read
    // past and not used.
    if (fromSend)
        return out.reset(makeSendReceipt(static_cast<int64_t>(pid), serial));
    ReceiptObject* r = newReceipt();
    r->label.assign(reinterpret_cast<const char*>(start), length);
    r->processText = makeString("");
    return out.reset(r);
}

bool Reader::command(Owned& out, int next)
{
    Owned name, arguments, data, path, deviceName, receipt;
    if (!typed(name, kCVTypeIDString, next, false) || !typed(arguments, kCVTypeIDDictionary, next, false)
        || !typed(data, kCVTypeIDData, next, true) || !typed(path, kCVTypeIDString, next, true)
        || !typed(deviceName, kCVTypeIDString, next, true) || !typed(receipt, kCVTypeIDReceipt, next, true))
        return false;
    // newCommand receives the name; its default arguments dictionary is released and replaced by
    // the decoded one.
    CommandObject* c = newCommand(name.get());
    releaseStored(c->arguments);
    c->arguments = arguments.take();
    c->data = data.take();
    c->devicePath = path.take();
    c->deviceName = deviceName.take();
    c->receipt = receipt.take();
    return out.reset(c);
}

bool Reader::response(Owned& out, int next)
{
    Owned command, message, data, set;
    uint32_t code;
    // The code is read between the command and the message, in the same order the Writer uses.
    if (!typed(command, kCVTypeIDDeviceCommand, next, false) || !u32(code)
        || !typed(message, kCVTypeIDString, next, false) || !typed(data, kCVTypeIDData, next, true)
        || !typed(set, kCVTypeIDMeasurementSet, next, true))
        return false;
    ResponseObject* r = newResponse();
    r->command = command.take();
    r->code = static_cast<int32_t>(code);
    r->message = message.take();
    r->data = data.take();
    r->measurements = set.take();
    return out.reset(r);
}

bool Reader::measurementSet(Owned& out, int next)
{
    uint32_t n;
    if (!count(n, 1))
        return false;
    Owned set(newMeasurementSet());
    auto* s = static_cast<MeasurementSetObject*>(const_cast<CVObject*>(set.get()));
    for (uint32_t i = 0; i < n; ++i) {
        Owned item;
        if (!typed(item, kCVTypeIDMeasurement, next, false))
            return false;
        s->measurements.push_back(item.take());
    }
    return out.reset(set.take());
}

bool Reader::measurement(Owned& out, int next)
{
    Owned mode;
    uint32_t n;
    // The field order mirrors the Writer: optional mode, counted colors, then attributes.
    if (!typed(mode, kCVTypeIDString, next, true) || !count(n, 1))
        return false;
    Owned measurement(newMeasurement());
    auto* m = static_cast<MeasurementObject*>(const_cast<CVObject*>(measurement.get()));
    m->mode = mode.take();
    for (uint32_t i = 0; i < n; ++i) {
        Owned color;
        if (!typed(color, kCVTypeIDMeasurementColor, next, false))
            return false;
        m->colors.push_back(color.take());
    }
    Owned attributes;
    if (!typed(attributes, kCVTypeIDDictionary, next, false))
        return false;
    // The default attributes dictionary is replaced by the decoded one.
    releaseStored(m->attributes);
    m->attributes = attributes.take();
    return out.reset(measurement.take());
}

bool Reader::color(Owned& out, int next)
{
    Owned space, values, attributes;
    if (!typed(space, kCVTypeIDString, next, false) || !typed(values, kCVTypeIDArray, next, false)
        || !typed(attributes, kCVTypeIDDictionary, next, false))
        return false;
    // newColor receives the space; its default values and attributes are released before the
    // decoded ones are stored.
    ColorObject* c = newColor(space.get());
    releaseStored(c->values);
    releaseStored(c->attributes);
    c->values = values.take();
    c->attributes = attributes.take();
    return out.reset(c);
}

bool Reader::device(Owned& out, int next)
{
    Owned name, path, serial, mode, modes, attributes, holder, version;
    uint32_t status, changes;
    uint8_t flags;
    if (!typed(name, kCVTypeIDString, next, true) || !typed(path, kCVTypeIDString, next, true)
        || !typed(serial, kCVTypeIDString, next, true) || !typed(mode, kCVTypeIDString, next, true)
        || !typed(modes, kCVTypeIDArray, next, true) || !u32(status) || !byte(flags)
        || !typed(attributes, kCVTypeIDDictionary, next, false) || !typed(holder, kCVTypeIDString, next, true)
        || !typed(version, kCVTypeIDString, next, true) || !u32(changes))
        return false;
    // The u32 is reinterpreted as signed, so 0xFFFFFFFF becomes -1. Only -1, 0 and 1 are accepted,
    // and flags may use only the five known bits.
    int calibration = static_cast<int32_t>(status);
    if (calibration < -1 || calibration > 1 || flags > 31)
        return false;
    DeviceObject* d = newDevice();
    d->name = name.take();
    d->path = path.take();
    d->serialNumber = serial.take();
    d->mode = mode.take();
    d->modes = modes.take();
    d->calibrationStatus = calibration;
    d->connected = flags & FlagConnected;
    d->enabled = flags & FlagEnabled;
    d->available = flags & FlagAvailable;
    d->proxy = flags & FlagProxy;
    d->softwareMeasurement = flags & FlagSoftware;
    releaseStored(d->attributes);
    d->attributes = attributes.take();
    d->lockHolder = holder.take();
    d->serviceVersion = version.take();
    d->changes = changes;
    return out.reset(d);
}

bool Reader::record(uint8_t tag, Owned& out, int next)
{
    using Decoder = bool (Reader::*)(Owned&, int);
    // A tag missing from this table, such as an unknown byte, makes the decode fail.
    static const std::pair<uint8_t, Decoder> decoders[] = {
        {TagReceipt, &Reader::receipt},         {TagCommand, &Reader::command},
        {TagResponse, &Reader::response},       {TagMeasurementSet, &Reader::measurementSet},
        {TagMeasurement, &Reader::measurement}, {TagColor, &Reader::color},
        {TagDevice, &Reader::device},
    };
    for (const auto& [recordTag, decode] : decoders) {
        if (recordTag == tag)
            return (this->*decode)(out, next);
    }
    return false;
}

} // namespace

bool encodeObject(CVTypeRef root, std::vector<uint8_t>& out)
{
    // A root that fails the object check is refused before out is touched.
    if (!checkedObject(root, kCVTypeIDInvalid))
        return false;
    // Appends after any existing contents. On failure, out is cut back to its old size, so a
    // buffer that already holds data keeps it intact.
    size_t start = out.size();
    out.insert(out.end(), kMagic, kMagic + 4);
    Writer writer(out);
    if (!writer.value(root, 0)) {
        out.resize(start);
        setLastError(kCVErrorInvalidArgument);
        return false;
    }
    return true;
}

CVTypeRef decodeObject(const uint8_t* bytes, size_t length, CVResult* result, size_t maxElements)
{
    // Records the error both as the last error and in *result when given.
    auto fail = [result](CVResult error) -> CVTypeRef {
        setLastError(error);
        if (result)
            *result = error;
        return nullptr;
    };
    // Null bytes with zero length are not an error here; they fail the length check below as
    // corrupt data.
    if (!bytes && length)
        return fail(kCVErrorNullReference);
    if (length < 4 || std::memcmp(bytes, kMagic, 4) != 0)
        return fail(kCVErrorCorruptData);
    Reader reader(bytes + 4, length - 4, maxElements);
    Owned root;
    // Trailing bytes after the root make the input corrupt. Running out of the element allowance
    // is reported as kCVErrorOutOfRange instead.
    if (!reader.value(root, 0, false) || !reader.atEnd())
        return fail(reader.overLimit() ? kCVErrorOutOfRange : kCVErrorCorruptData);
    setLastError(kCVSuccess);
    if (result)
        *result = kCVSuccess;
    // The caller receives ownership of the decoded root.
    return root.take();
}

} // namespace cvd

using namespace cvd;

extern "C" {

CVDataRef CVCoderCopyEncodedDataWithRootObject(CVTypeRef root)
{
    std::vector<uint8_t> bytes;
    if (!encodeObject(root, bytes))
        return nullptr;
    // The encoded bytes are copied into a new CVData.
    return CVDataCreateWithBytes(bytes.data(), bytes.size());
}

CVTypeRef CVCoderCopyDecodedObjectFromData(CVDataRef data)
{
    auto* d = checked<DataObject>(data);
    if (!d)
        return nullptr;
    CVResult result;
    CVTypeRef object = decodeObject(d->bytes.data(), d->bytes.size(), &result);
    if (!object)
        CVLogWarning("CVCoderCopyDecodedObjectFromData: undecodable data (%zu bytes, error %d)\n", d->bytes.size(),
                     result);
    return object;
}

CVTypeRef CVCoderCopyDecodedObjectFromBytes(const void* bytes, size_t length, CVResult* result)
{
    // Unlike the CVData variant, failures here are not logged; they are reported only through
    // *result and the last error.
    return decodeObject(static_cast<const uint8_t*>(bytes), length, result);
}

} // extern "C"
