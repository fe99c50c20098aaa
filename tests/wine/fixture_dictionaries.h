// fixture_dictionaries.h - a deterministic set of the six data files with
// valid tables and pseudo-random numbers, for running the whole pipeline
// before (or besides) the trained dictionaries.
//
// The numbers are made from a fixed xorshift sequence and integer arithmetic
// (floats only as correctly rounded quotients), so every build writes the
// same bytes. The scales keep scores spread over the reported range:
// projection weights near +-0.05, means near +-20, eigenvector components
// near +-30, a common variance of 300. The second dictionary and the user dictionary are noisy
// copies of base classes under other codes, so both merges take part.
#ifndef NOKARI_TESTS_WINE_FIXTURE_DICTIONARIES_H
#define NOKARI_TESTS_WINE_FIXTURE_DICTIONARIES_H

#include <cstdint>
#include <string>

#include "dictionary/data_layout.h"
#include "dictionary_files.h"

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

// Writes "jpcode.uni" ... "jpuser.dat" into `folder` (which must exist)
// through the shared dictionary writer. Throws std::runtime_error naming the
// file when one cannot be written.
inline void writeFixtureDictionaries(const std::string& folder) {
    namespace L = nokari::layout;
    const int userEntries = 5;
    FixtureNumbers rng(0x6E6F6B61u);
    nokari::dictio::DictionarySet set;

    set.classMeans.resize(L::kClassCount * L::kFeatureDim);
    for (int16_t& m : set.classMeans) m = static_cast<int16_t>(rng.symmetric(20));
    for (uint32_t c = 0; c < L::kClassCount; ++c) set.classCodes.push_back(static_cast<uint16_t>(0x4E00u + c));
    for (uint32_t c = 0; c < L::kSecondClassCount; ++c) {
        set.secondClassCodes.push_back(static_cast<uint16_t>(0x5C00u + c));
    }

    // Class c belongs to centre c mod 200; the centre is its first member's
    // leading 20 mean values, so the tree finds the right neighbourhood.
    for (uint32_t k = 0; k < L::kClusterCount; ++k) {
        for (uint32_t d = 0; d < L::kClusterDim; ++d) set.clusterCentres.push_back(set.classMeans[k * L::kFeatureDim + d]);
    }
    for (uint32_t k = 0; k < L::kClusterCount; ++k) {
        set.clusterStart.push_back(static_cast<int16_t>(set.clusterMembers.size()));
        for (uint32_t c = k; c < L::kClassCount; c += L::kClusterCount) set.clusterMembers.push_back(static_cast<uint16_t>(c));
        set.clusterMembers.push_back(L::kEndCode);
    }

    for (uint32_t i = 0; i < L::kFeatureDim * L::kDirectionFeatureSize; ++i) {
        set.projectionMatrix.push_back(static_cast<float>(rng.symmetric(1000)) / 20000.0f);
    }
    for (uint32_t i = 0; i < L::kClassCount * L::kEigenCount * L::kFeatureDim; ++i) {
        set.eigenVectors.push_back(static_cast<int8_t>(rng.symmetric(30)));
    }
    for (uint32_t c = 0; c < L::kClassCount; ++c) {
        for (uint32_t k = 0; k < L::kEigenCount; ++k) set.mqdfWeights.push_back(static_cast<float>(rng.next() % 1000) / 8000.0f);
        set.mqdfWeights.push_back(static_cast<float>(rng.symmetric(400)) / 100.0f);
    }
    set.commonVariance = 300.0f;
    for (uint32_t i = 0; i < L::kAuxiliaryTableCount * L::kAuxiliaryTableLength; ++i) {
        set.auxiliaryTables.push_back(static_cast<float>(i % 97) / 4.0f);
    }
    for (uint32_t c = 0; c < L::kSecondClassCount; ++c) {
        const std::size_t base = static_cast<std::size_t>(c % L::kClassCount) * L::kFeatureDim;
        for (uint32_t d = 0; d < L::kFeatureDim; ++d) {
            set.secondMeans.push_back(static_cast<int16_t>(set.classMeans[base + d] + rng.symmetric(3)));
        }
    }
    nokari::dictio::writeDictionaryFiles(set, folder);

    nokari::dictio::UserDictionary user;
    for (int i = 0; i < userEntries; ++i) {
        user.codes.push_back(static_cast<uint16_t>(0xE000 + i));
        const std::size_t base = static_cast<std::size_t>(i * 611 % static_cast<int>(L::kClassCount)) * L::kFeatureDim;
        for (uint32_t d = 0; d < L::kFeatureDim; ++d) {
            user.means.push_back(static_cast<int16_t>(set.classMeans[base + d] + rng.symmetric(2)));
        }
    }
    nokari::dictio::writeUserDictionary(user, folder + "/jpuser.dat");
}

}  // namespace wine_cases

#endif
