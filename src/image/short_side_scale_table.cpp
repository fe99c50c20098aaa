// short_side_scale_table.cpp - aspectTable, the short-side scale of the normalisation.
//
// Entry t is floor(100 x cube root of (1 + t / 10)), computed at compile time
// from its integer form: the largest v with v^3 <= 100000 x (10 + t).
#include "image/normalise_char_image.h"

namespace nokari {

namespace {

struct AspectEntries {
    uint8_t values[100];
};

constexpr AspectEntries buildAspectEntries() {
    AspectEntries table{};
    for (int64_t t = 0; t < 100; ++t) {
        const int64_t limit = 100000 * (10 + t);
        int64_t v = 0;
        while ((v + 1) * (v + 1) * (v + 1) <= limit) ++v;
        table.values[t] = static_cast<uint8_t>(v);
    }
    return table;
}

constexpr AspectEntries kAspectEntries = buildAspectEntries();
static_assert(kAspectEntries.values[0] == 100 && kAspectEntries.values[99] == 221,
              "aspect table runs from 100 to 221");

}  // namespace

const uint8_t* const aspectTable = kAspectEntries.values;

}  // namespace nokari
