// Key constants: constant-initialised string objects in one static array.
#include <cstdint>

#include "Values.h"
#include "cvdevice/CVKeys.h"

namespace cvd {
namespace {

// One enumerator per entry of CV_KEY_CONSTANTS, in list order, so each name##_index is that key's
// slot in keyStorage and kKeyCount is the number of keys.
enum KeyIndex {
#define CV_KEY_INDEX(name, word) name##_index,
    CV_KEY_CONSTANTS(CV_KEY_INDEX)
#undef CV_KEY_INDEX
    kKeyCount
};

// Each entry gets an immortal header and the word's length without the terminating null that
// sizeof counts.
StringObject keyStorage[kKeyCount] = {
#define CV_KEY_STORAGE(name, word)                                                                                     \
    {{kObjectMagic, kCVTypeIDString, {kImmortalRefs}, kFlagImmortal}, word, sizeof(word) - 1},
    CV_KEY_CONSTANTS(CV_KEY_STORAGE)
#undef CV_KEY_STORAGE
};

} // namespace

bool isKeyConstant(const CVObject* object)
{
    auto address = reinterpret_cast<uintptr_t>(object);
    auto first = reinterpret_cast<uintptr_t>(&keyStorage[0]);
    // Only the exact start of an element matches: an address inside a key, or one past the array,
    // fails the range or modulo test.
    return address >= first && address < first + sizeof keyStorage && (address - first) % sizeof(StringObject) == 0;
}

} // namespace cvd

extern "C" {
#define CV_KEY_DEFINITION(name, word) const CVStringRef name = &cvd::keyStorage[cvd::name##_index];
CV_KEY_CONSTANTS(CV_KEY_DEFINITION)
#undef CV_KEY_DEFINITION
}
