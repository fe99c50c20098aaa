// kana_twins.h - look-alike kana reported right behind their partner.
#ifndef NOKARI_RESULT_KANA_TWINS_H
#define NOKARI_RESULT_KANA_TWINS_H

#include <cstdint>

namespace nokari {

constexpr int kTwinCount = 25;

// twinTarget[t] is the look-alike of twinSource[t]. The lookup is one way:
// no target appears among the sources.
extern const uint16_t twinSource[kTwinCount];
extern const uint16_t twinTarget[kTwinCount];

// Index of the first of the `n` entries of `table` equal to `code`, or -1.
int findCode(uint16_t code, const uint16_t* table, int n);

}  // namespace nokari

#endif
