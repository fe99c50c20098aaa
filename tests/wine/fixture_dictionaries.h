// fixture_dictionaries.h - a deterministic set of the six data files with
// valid tables and pseudo-random numbers, for running the whole pipeline
// before (or besides) the trained dictionaries.
//
// The numbers are made from a fixed xorshift sequence and integer arithmetic
// (floats only as exact quotients), so every build writes the same bytes. The
// scales keep scores spread over the reported range: projection weights near
// +-0.05, means near +-20, eigenvector components near +-30, a common
// variance of 300. The second dictionary and the user dictionary are noisy
// copies of base classes under other codes, so both merges take part.
#ifndef NOKARI_TESTS_WINE_FIXTURE_DICTIONARIES_H
#define NOKARI_TESTS_WINE_FIXTURE_DICTIONARIES_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "request_file.h"

namespace wine_cases {

class FixtureNumbers {
public:
    explicit FixtureNumbers(uint32_t seed) : state_(seed) {}
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Uniform in [-range, range].
    int32_t symmetric(int32_t range) {
        return static_cast<int32_t>(next() % static_cast<uint32_t>(2 * range + 1)) - range;
    }

private:
    uint32_t state_;
};

inline void putU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void putF32(std::vector<uint8_t>& out, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    putInt(out, static_cast<int32_t>(u));
}

// Writes "jpcode.uni" ... "jpuser.dat" into `folder` (which must exist).
inline bool writeFixtureDictionaries(const std::string& folder) {
    const int classes = 3268, secondClasses = 3394, dim = 96, eigen = 20, centres = 200;
    const int userEntries = 5;
    FixtureNumbers rng(0x6E6F6B61u);

    std::vector<int16_t> means(static_cast<std::size_t>(classes) * dim);
    for (int16_t& m : means) m = static_cast<int16_t>(rng.symmetric(20));

    std::vector<uint8_t> code;
    for (int c = 0; c < classes; ++c) putU16(code, 0x4E00u + static_cast<uint32_t>(c));
    for (int c = 0; c < secondClasses; ++c) putU16(code, 0x5C00u + static_cast<uint32_t>(c));

    // Class c belongs to centre c mod 200; the centre is the mean of its first
    // member's leading 20 values, so the tree finds the right neighbourhood.
    std::vector<uint8_t> tree;
    for (int k = 0; k < centres; ++k) {
        for (int d = 0; d < eigen; ++d) putU16(tree, static_cast<uint16_t>(means[static_cast<std::size_t>(k) * dim + d]));
    }
    std::vector<int> start(centres);
    int slot = 0;
    for (int k = 0; k < centres; ++k) {
        start[static_cast<std::size_t>(k)] = slot;
        for (int c = k; c < classes; c += centres, ++slot) putU16(tree, static_cast<uint32_t>(c));
        putU16(tree, 0xFFFFu);
        ++slot;
    }
    for (int k = 0; k < centres; ++k) putU16(tree, static_cast<uint32_t>(start[static_cast<std::size_t>(k)]));

    std::vector<uint8_t> print;
    for (int i = 0; i < dim * 392; ++i) putF32(print, static_cast<float>(rng.symmetric(1000)) / 20000.0f);
    for (int16_t m : means) putU16(print, static_cast<uint16_t>(m));
    for (int i = 0; i < classes * eigen * dim; ++i) print.push_back(static_cast<uint8_t>(rng.symmetric(30)));
    for (int c = 0; c < classes; ++c) {
        for (int k = 0; k < eigen; ++k) putF32(print, static_cast<float>(rng.next() % 1000) / 8000.0f);
        putF32(print, static_cast<float>(rng.symmetric(400)) / 100.0f);
    }
    putF32(print, 300.0f);

    std::vector<uint8_t> serht;
    for (int i = 0; i < 3 * classes; ++i) putF32(serht, static_cast<float>(i % 97) / 4.0f);

    std::vector<uint8_t> print2;
    for (int c = 0; c < secondClasses; ++c) {
        const std::size_t base = static_cast<std::size_t>(c % classes) * dim;
        for (int d = 0; d < dim; ++d) putU16(print2, static_cast<uint16_t>(means[base + d] + rng.symmetric(3)));
    }

    std::vector<uint8_t> user;
    for (int i = 0; i < 1024; ++i) putU16(user, i < userEntries ? 0xE000u + static_cast<uint32_t>(i) : 0xFFFFu);
    for (int i = 0; i < userEntries; ++i) {
        const std::size_t base = static_cast<std::size_t>(i * 611 % classes) * dim;
        for (int d = 0; d < dim; ++d) putU16(user, static_cast<uint16_t>(means[base + d] + rng.symmetric(2)));
    }

    const std::string sep = folder.empty() || folder.back() == '/' ? "" : "/";
    return writeWholeFile((folder + sep + "jpcode.uni").c_str(), code) &&
           writeWholeFile((folder + sep + "jptree.dat").c_str(), tree) &&
           writeWholeFile((folder + sep + "jpprint.dat").c_str(), print) &&
           writeWholeFile((folder + sep + "jpserht.dat").c_str(), serht) &&
           writeWholeFile((folder + sep + "jpprint2.dat").c_str(), print2) &&
           writeWholeFile((folder + sep + "jpuser.dat").c_str(), user);
}

}  // namespace wine_cases

#endif
