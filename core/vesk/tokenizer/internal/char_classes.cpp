#include "core/vesk/tokenizer/internal/char_classes.h"

#include <cstddef>
#include <iterator>

namespace vesk_tokenizer {
namespace {

struct Letter_Range {
    uint16_t lo;
    uint16_t hi;
};

// Letters from U+0100 to U+FFFF (generated; see tools/gen_unicode_letters.py).
constexpr Letter_Range unicode_letters[] = {
#include "core/vesk/tokenizer/internal/unicode_letters.inc"
};

bool is_unicode_letter(int32_t r) {
    // First range whose upper end is at or above r.
    size_t lo = 0;
    size_t hi = std::size(unicode_letters);
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (unicode_letters[mid].hi < r) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo < std::size(unicode_letters) && unicode_letters[lo].lo <= r;
}

}  // namespace

bool is_letter(int32_t r) {
    if (r < 0) return false;
    if (r < 0x100) return (CHAR_CLASSES[static_cast<size_t>(r)] & Letter) != 0;
    if (r > 0xFFFF) return false;
    return is_unicode_letter(r);
}

}  // namespace vesk_tokenizer
