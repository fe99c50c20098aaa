// fixture_dictionary.cpp - deterministic valid dictionaries and the temporary
// data folder that holds them.
#include "fixture_dictionary.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "dictionary/data_layout.h"

namespace nokari::test_support {
namespace {

namespace L = nokari::layout;
namespace fs = std::filesystem;

constexpr const char* kDataDirVariable = "NOKARI_DATA_DIR";

// splitmix64: fully specified, so a seed gives the same set everywhere.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform integer in lo..hi (inclusive); the tiny modulo bias is harmless.
    int32_t between(int32_t lo, int32_t hi) {
        return lo + static_cast<int32_t>(next() % static_cast<uint64_t>(hi - lo + 1));
    }
    // Uniform float in [lo, hi).
    float uniform(float lo, float hi) {
        const float unit = static_cast<float>(next() >> 40) / static_cast<float>(1ull << 24);
        return lo + (hi - lo) * unit;
    }

private:
    uint64_t state_;
};

template <class T>
std::vector<T> randomValues(Random& random, std::size_t count, int32_t lo, int32_t hi) {
    std::vector<T> values(count);
    for (T& v : values) v = static_cast<T>(random.between(lo, hi));
    return values;
}

std::vector<float> randomFloats(Random& random, std::size_t count, float lo, float hi) {
    std::vector<float> values(count);
    for (float& v : values) v = random.uniform(lo, hi);
    return values;
}

// Every class exactly once, shuffled, in 200 lists of 16 or 17 members, each
// centre the truncated mean of its members' first 20 mean values.
void buildClusterTree(Random& random, DictionarySet& set) {
    std::vector<uint16_t> order(L::kClassCount);
    for (uint32_t i = 0; i < L::kClassCount; ++i) order[i] = static_cast<uint16_t>(i);
    for (uint32_t i = L::kClassCount - 1; i > 0; --i) {
        const uint32_t j = static_cast<uint32_t>(random.next() % (i + 1));
        std::swap(order[i], order[j]);
    }
    set.clusterMembers.assign(L::kClusterMemberSlots, L::kEndCode);
    set.clusterStart.assign(L::kClusterCount, 0);
    set.clusterCentres.assign(L::kClusterCount * L::kClusterDim, 0);
    const uint32_t base = L::kClassCount / L::kClusterCount;
    const uint32_t larger = L::kClassCount % L::kClusterCount;
    uint32_t slot = 0;
    uint32_t next = 0;
    for (uint32_t c = 0; c < L::kClusterCount; ++c) {
        const uint32_t size = base + (c < larger ? 1 : 0);
        set.clusterStart[c] = static_cast<int16_t>(slot);
        int64_t sums[L::kClusterDim] = {};
        for (uint32_t m = 0; m < size; ++m) {
            const uint16_t cls = order[next++];
            set.clusterMembers[slot++] = cls;
            for (uint32_t d = 0; d < L::kClusterDim; ++d) sums[d] += set.classMeans[cls * L::kFeatureDim + d];
        }
        set.clusterMembers[slot++] = L::kEndCode;
        for (uint32_t d = 0; d < L::kClusterDim; ++d) {
            set.clusterCentres[c * L::kClusterDim + d] = static_cast<int16_t>(sums[d] / static_cast<int64_t>(size));
        }
    }
}

DictionarySet buildSet(uint32_t seed) {
    Random random(seed);
    DictionarySet set;
    set.classCodes.resize(L::kClassCount);
    for (uint32_t i = 0; i < L::kClassCount; ++i) set.classCodes[i] = fixtureClassCode(i);
    set.secondClassCodes.resize(L::kSecondClassCount);
    for (uint32_t i = 0; i < L::kSecondClassCount; ++i) {
        set.secondClassCodes[i] = i < L::kClassCount ? fixtureClassCode(i) : static_cast<uint16_t>(0x4E00 + i);
    }
    set.projectionMatrix = randomFloats(random, L::kFeatureDim * L::kDirectionFeatureSize, -0.1f, 0.1f);
    set.classMeans = randomValues<int16_t>(random, L::kClassCount * L::kFeatureDim, -100, 100);
    set.eigenVectors = randomValues<int8_t>(random, L::kClassCount * L::kEigenCount * L::kFeatureDim, -127, 127);
    set.mqdfWeights.resize(L::kClassCount * (L::kEigenCount + 1));
    for (uint32_t c = 0; c < L::kClassCount; ++c) {
        for (uint32_t k = 0; k < L::kEigenCount; ++k) {
            set.mqdfWeights[c * (L::kEigenCount + 1) + k] = random.uniform(0.0f, 0.01f);
        }
        set.mqdfWeights[c * (L::kEigenCount + 1) + L::kEigenCount] = random.uniform(0.0f, 10.0f);
    }
    set.commonVariance = 1000.0f;
    set.auxiliaryTables = randomFloats(random, L::kAuxiliaryTableCount * L::kAuxiliaryTableLength, 0.0f, 1.0f);
    set.secondMeans = randomValues<int16_t>(random, L::kSecondClassCount * L::kFeatureDim, -100, 100);
    buildClusterTree(random, set);
    return set;
}

std::string makeTemporaryFolder() {
#if defined(_WIN32)
    static unsigned counter = 0;
    for (;;) {
        const fs::path candidate = fs::temp_directory_path() /
                                   ("nokari-fixture-" + std::to_string(std::rand()) + "-" + std::to_string(++counter));
        if (fs::create_directory(candidate)) return candidate.string();
    }
#else
    std::string pattern = (fs::temp_directory_path() / "nokari-fixture-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    return pattern;
#endif
}

void setDataDir(const std::string* value) {
#if defined(_WIN32)
    _putenv_s(kDataDirVariable, value == nullptr ? "" : value->c_str());
#else
    if (value == nullptr) {
        unsetenv(kDataDirVariable);
    } else {
        setenv(kDataDirVariable, value->c_str(), 1);
    }
#endif
}

}  // namespace

uint16_t fixtureClassCode(uint32_t classIndex) {
    constexpr uint32_t kKanaCount = 83;  // U+3041 .. U+3093
    return static_cast<uint16_t>(classIndex < kKanaCount ? 0x3041 + classIndex : 0x4E00 + classIndex);
}

const DictionarySet& fixtureDictionarySet(uint32_t seed) {
    static std::map<uint32_t, std::unique_ptr<DictionarySet>> cache;
    std::unique_ptr<DictionarySet>& entry = cache[seed];
    if (!entry) entry = std::make_unique<DictionarySet>(buildSet(seed));
    return *entry;
}

UserDictionary fixtureUserDictionary(uint32_t seed, std::size_t count) {
    Random random(seed ^ 0x55555555u);
    UserDictionary user;
    for (std::size_t i = 0; i < count; ++i) user.codes.push_back(static_cast<uint16_t>(0xE000 + i));
    user.means = randomValues<int16_t>(random, count * L::kFeatureDim, -100, 100);
    return user;
}

FixtureDataDir::FixtureDataDir(uint32_t seed) { create(fixtureDictionarySet(seed)); }

FixtureDataDir::FixtureDataDir(const DictionarySet& set) { create(set); }

void FixtureDataDir::create(const DictionarySet& set) {
    if (const char* previous = std::getenv(kDataDirVariable)) {
        hadPrevious_ = true;
        previous_ = previous;
    }
    path_ = makeTemporaryFolder();
    dictio::writeDictionaryFiles(set, path_);
    setDataDir(&path_);
}

FixtureDataDir::~FixtureDataDir() {
    setDataDir(hadPrevious_ ? &previous_ : nullptr);
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string FixtureDataDir::file(const std::string& name) const { return (fs::path(path_) / name).string(); }

void FixtureDataDir::writeUser(const UserDictionary& user) const {
    dictio::writeUserDictionary(user, file(L::user_file::kName));
}

void FixtureDataDir::truncate(const std::string& name, std::size_t bytes) const {
    fs::resize_file(file(name), bytes);
}

void FixtureDataDir::remove(const std::string& name) const {
    std::error_code ignored;
    fs::remove(file(name), ignored);
}

void FixtureDataDir::writeBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error(file(name) + ": write failed");
}

std::vector<uint8_t> FixtureDataDir::readBytes(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    if (!in) throw std::runtime_error(file(name) + ": cannot be opened");
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace nokari::test_support
