// character_set_variants.h - the built-in class tables chosen by request flag
// bit 0: the short candidate lists of wide and tall characters, and the two
// sets of classes that each value of the bit excludes from every proposal.
#ifndef NOKARI_CLASSIFY_CHARACTER_SET_VARIANTS_H
#define NOKARI_CLASSIFY_CHARACTER_SET_VARIANTS_H

#include <cstdint>

namespace nokari {

// A fixed candidate list: class indices in list order (the order decides ties).
struct FixedCandidateList {
    const uint16_t* classes;
    int count;
};

// The list for `shapeClass` 1 (wide) or 2 (tall) and the value of bit 0.
// Any other shape class answers an empty list.
FixedCandidateList fixedCandidateList(int32_t shapeClass, bool bit0Set);

// True when `classIndex` lies in the set that this value of bit 0 excludes:
// with the bit set 694-695, 3205-3221, 3227-3228; with it clear 697-699,
// 3241-3258. Inline: the coarse walk asks it for every member of every
// cluster it reaches, and a call there keeps the walk's count in memory.
inline bool isExcludedVariant(uint32_t classIndex, bool bit0Set) {
    const auto within = [classIndex](uint32_t low, uint32_t high) { return classIndex >= low && classIndex <= high; };
    if (bit0Set) return within(694, 695) || within(3205, 3221) || within(3227, 3228);
    return within(697, 699) || within(3241, 3258);
}

}  // namespace nokari

#endif
