// fixture_dictionaries.h - a deterministic set of the six data files with
// valid tables, for running the whole pipeline besides the trained
// dictionaries.
//
// Two passes. The first set has pseudo-random class means; recognising the
// rendered cases with it gives their feature vectors (the projection does not
// change between the passes). The second set places the class means on those
// vectors: class i on case i's vector plus a little noise, the classes beyond
// the number of cases on a case's vector plus more noise (so near-ties are
// common), and a common variance that spreads the scores over the reported
// range. The second dictionary and the user dictionary are noisy copies of
// base classes under codes of their own (U+5C00 and up, U+E000 and up), so
// the type-9 refinement and the user merge show in the results.
//
// Every number comes from a fixed xorshift sequence and integer arithmetic
// (floats only as correctly rounded quotients), so the files depend only on
// the engine's features.
#ifndef NOKARI_TESTS_WINE_FIXTURE_DICTIONARIES_H
#define NOKARI_TESTS_WINE_FIXTURE_DICTIONARIES_H

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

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
// through the shared dictionary writer. Without `features` the class means
// are random; with them (96 values per vector, at least one vector) they are
// placed on the vectors, and `variance` becomes the common variance. Throws
// std::runtime_error naming the file when one cannot be written.
inline void writeFixtureDictionaries(const std::string& folder, const std::vector<std::vector<int16_t>>* features,
                                     float variance) {
    namespace L = nokari::layout;
    const int userEntries = 5;
    FixtureNumbers rng(0x6E6F6B61u);
    nokari::dictio::DictionarySet set;

    // The projection comes first so both passes draw the same matrix.
    for (uint32_t i = 0; i < L::kFeatureDim * L::kDirectionFeatureSize; ++i) {
        set.projectionMatrix.push_back(static_cast<float>(rng.symmetric(1000)) / 1000.0f);
    }
    set.classMeans.resize(L::kClassCount * L::kFeatureDim);
    for (uint32_t c = 0; c < L::kClassCount; ++c) {
        for (uint32_t d = 0; d < L::kFeatureDim; ++d) {
            int32_t value = rng.symmetric(100);
            if (features != nullptr) {
                const std::vector<int16_t>& f = (*features)[c % features->size()];
                value = f[d] + rng.symmetric(c < features->size() ? 40 : 200);
            }
            set.classMeans[c * L::kFeatureDim + d] = static_cast<int16_t>(std::max(-32768, std::min(32767, value)));
        }
    }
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

    for (uint32_t i = 0; i < L::kClassCount * L::kEigenCount * L::kFeatureDim; ++i) {
        set.eigenVectors.push_back(static_cast<int8_t>(rng.symmetric(30)));
    }
    for (uint32_t c = 0; c < L::kClassCount; ++c) {
        for (uint32_t k = 0; k < L::kEigenCount; ++k) set.mqdfWeights.push_back(static_cast<float>(rng.next() % 1000) / 200000.0f);
        set.mqdfWeights.push_back(static_cast<float>(rng.symmetric(400)) / 100.0f);
    }
    set.commonVariance = features != nullptr ? variance : 300.0f;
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
        const std::size_t base = static_cast<std::size_t>(i * 7) * L::kFeatureDim;
        for (uint32_t d = 0; d < L::kFeatureDim; ++d) {
            user.means.push_back(static_cast<int16_t>(set.classMeans[base + d] + rng.symmetric(2)));
        }
    }
    nokari::dictio::writeUserDictionary(user, folder + "/jpuser.dat");
}

}  // namespace wine_cases

#endif
