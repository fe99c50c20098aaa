// fixture_dictionary.h - small valid dictionaries for tests.
//
//   const DictionarySet& set = fixtureDictionarySet(seed);
//       A deterministic, valid set for `seed` (built once per seed and kept):
//       random projection and class means, a cluster tree holding every
//       class exactly once with each centre at the mean of its members, codes
//       that are distinct real characters (class i is hiragana U+3041 + i for
//       i < 83, else U+4E00 + i), int8 eigenvectors, small positive weights
//       and a common variance of 1000, so MQDF scores are finite.
//   UserDictionary user = fixtureUserDictionary(seed, count);
//       `count` user entries, codes U+E000 + i (private use), random templates.
//   FixtureDataDir dir(set);  // or FixtureDataDir dir; for seed 1
//       Writes the five required files into a fresh temporary folder and
//       points NOKARI_DATA_DIR at it; the destructor removes the folder and
//       restores NOKARI_DATA_DIR. Helpers change single files for fault
//       cases: writeUser, truncate, remove, writeBytes, readBytes.
//
// Link nokari_test_support; it brings nokari_dictionary_io.
#ifndef NOKARI_TESTS_SUPPORT_FIXTURE_DICTIONARY_H
#define NOKARI_TESTS_SUPPORT_FIXTURE_DICTIONARY_H

#include <cstdint>
#include <string>
#include <vector>

#include "dictionary_files.h"

namespace nokari::test_support {

using dictio::DictionarySet;
using dictio::UserDictionary;

// Code of base class i in every fixture set.
uint16_t fixtureClassCode(uint32_t classIndex);

// A valid set, deterministic for `seed`; the reference stays valid for the
// life of the process.
const DictionarySet& fixtureDictionarySet(uint32_t seed = 1);

// `count` (at most 1024) user entries with codes U+E000 + i.
UserDictionary fixtureUserDictionary(uint32_t seed, std::size_t count);

class FixtureDataDir {
public:
    // Writes fixtureDictionarySet(seed).
    explicit FixtureDataDir(uint32_t seed = 1);
    // Writes `set` as it is (it may be deliberately malformed).
    explicit FixtureDataDir(const DictionarySet& set);
    ~FixtureDataDir();
    FixtureDataDir(const FixtureDataDir&) = delete;
    FixtureDataDir& operator=(const FixtureDataDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const;

    // Writes "jpuser.dat" into the folder.
    void writeUser(const UserDictionary& user) const;
    // Cuts (or extends with zero bytes) file `name` to `bytes` bytes.
    void truncate(const std::string& name, std::size_t bytes) const;
    // Deletes file `name` (no error when it is absent).
    void remove(const std::string& name) const;
    // Replaces file `name` with `bytes`, or reads it whole.
    void writeBytes(const std::string& name, const std::vector<uint8_t>& bytes) const;
    std::vector<uint8_t> readBytes(const std::string& name) const;

private:
    void create(const DictionarySet& set);

    std::string path_;
    bool hadPrevious_ = false;
    std::string previous_;
};

}  // namespace nokari::test_support

#endif
