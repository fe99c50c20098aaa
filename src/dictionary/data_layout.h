// data_layout.h - byte layout of the six dictionary data files.
//
// The one description of the files, shared by the engine's loader, the
// trainer and the test fixtures (header-only, no engine dependencies). Every
// file is a headerless run of little-endian blocks without gaps; bytes after
// the last block a reader needs are ignored.
//
//   "jpcode.uni"   class codes (base, then second dictionary)
//   "jptree.dat"   cluster tree of the coarse classification
//   "jpprint.dat"  projection matrix, class means, eigenvectors, MQDF weights,
//                  common variance
//   "jpserht.dat"  three auxiliary float tables (loaded, never read)
//   "jpprint2.dat" second-dictionary templates (engine type 9 only)
//   "jpuser.dat"   optional user dictionary: 1024 codes, then the templates
//
// Also here: the content rules a loaded dictionary must satisfy so that
// recognition never reads or writes outside its tables (checkClusterTree,
// findEndCode). Numeric content is not judged.
#ifndef NOKARI_DICTIONARY_DATA_LAYOUT_H
#define NOKARI_DICTIONARY_DATA_LAYOUT_H

#include <cstdint>

namespace nokari {
namespace layout {

// Dimensions of the dictionaries.
constexpr uint32_t kClassCount = 3268;
constexpr uint32_t kFeatureDim = 96;
constexpr uint32_t kEigenCount = 20;
constexpr uint32_t kSecondClassCount = 3394;
constexpr uint32_t kDirectionFeatureSize = 392;
constexpr uint32_t kClusterCount = 200;
constexpr uint32_t kClusterDim = 20;
constexpr uint32_t kClusterMemberSlots = 3468;
constexpr uint32_t kUserCodeSlots = 1024;
constexpr uint32_t kAuxiliaryTableCount = 3;
constexpr uint32_t kAuxiliaryTableLength = 3268;

// Ends every list of codes and of cluster members.
constexpr uint16_t kEndCode = 0xFFFF;

// Largest number of admissible members (class index below kClassCount) one
// cluster may list: the coarse walk gathers fewer than 800 classes before its
// last cluster, and those plus the last cluster and an end marker must fit the
// kClassCount entries of the candidate list.
constexpr uint32_t kMaxClusterMembers = 2468;

// One block of a file: `itemCount` items of `itemBytes` bytes at `offset`.
struct Block {
    uint32_t offset;
    uint32_t itemBytes;
    uint32_t itemCount;
    constexpr uint32_t bytes() const { return itemBytes * itemCount; }
    constexpr uint32_t end() const { return offset + itemBytes * itemCount; }
};

constexpr Block after(const Block& previous, uint32_t itemBytes, uint32_t itemCount) {
    return Block{previous.end(), itemBytes, itemCount};
}

// "jpcode.uni": uint16 codes of the base classes, then of the second
// dictionary (read only in engine type 9).
namespace code_file {
constexpr const char* kName = "jpcode.uni";
constexpr const wchar_t* kWideName = L"jpcode.uni";
constexpr Block kClassCodes{0, 2, kClassCount};
constexpr Block kSecondClassCodes = after(kClassCodes, 2, kSecondClassCount);
constexpr uint32_t kBaseBytes = kClassCodes.end();        // enough for type 3
constexpr uint32_t kBytes = kSecondClassCodes.end();      // enough for both
}  // namespace code_file

// "jptree.dat": 200 centres of 20 int16 (one 40-byte item each), the uint16
// member lists, the int16 start of each centre's list.
namespace tree_file {
constexpr const char* kName = "jptree.dat";
constexpr const wchar_t* kWideName = L"jptree.dat";
constexpr Block kClusterCentres{0, 2 * kClusterDim, kClusterCount};
constexpr Block kClusterMembers = after(kClusterCentres, 2, kClusterMemberSlots);
constexpr Block kClusterStart = after(kClusterMembers, 2, kClusterCount);
constexpr uint32_t kBytes = kClusterStart.end();
}  // namespace tree_file

// "jpprint.dat": float projection matrix (96 rows of 392), int16 class means
// (3268 rows of 96), int8 eigenvectors (class c, vector k at (c * 20 + k) *
// 96), float MQDF weights (3268 rows of 20 weights and a constant), one float
// common variance.
namespace print_file {
constexpr const char* kName = "jpprint.dat";
constexpr const wchar_t* kWideName = L"jpprint.dat";
constexpr Block kProjectionMatrix{0, 4, kFeatureDim * kDirectionFeatureSize};
constexpr Block kClassMeans = after(kProjectionMatrix, 2, kClassCount * kFeatureDim);
constexpr Block kEigenVectors = after(kClassMeans, 1, kClassCount * kEigenCount * kFeatureDim);
constexpr Block kMqdfWeights = after(kEigenVectors, 4, kClassCount * (kEigenCount + 1));
constexpr Block kCommonVariance = after(kMqdfWeights, 4, 1);
constexpr uint32_t kBytes = kCommonVariance.end();
}  // namespace print_file

// "jpserht.dat": three float tables of 3268 values.
namespace aux_file {
constexpr const char* kName = "jpserht.dat";
constexpr const wchar_t* kWideName = L"jpserht.dat";
constexpr Block kTables[kAuxiliaryTableCount] = {
    Block{0, 4, kAuxiliaryTableLength},
    Block{4 * kAuxiliaryTableLength, 4, kAuxiliaryTableLength},
    Block{8 * kAuxiliaryTableLength, 4, kAuxiliaryTableLength},
};
constexpr uint32_t kBytes = kTables[2].end();
}  // namespace aux_file

// "jpprint2.dat": int16 templates of the second dictionary (3394 rows of 96).
namespace second_file {
constexpr const char* kName = "jpprint2.dat";
constexpr const wchar_t* kWideName = L"jpprint2.dat";
constexpr Block kSecondMeans{0, 2, kSecondClassCount * kFeatureDim};
constexpr uint32_t kBytes = kSecondMeans.end();
}  // namespace second_file

// "jpuser.dat": 1024 uint16 codes, the used ones ended by the first 0xFFFF
// (all 1024 used when none is), then one int16 template of 96 values per used
// code.
namespace user_file {
constexpr const char* kName = "jpuser.dat";
constexpr const wchar_t* kWideName = L"jpuser.dat";
constexpr Block kUserCodes{0, 2, kUserCodeSlots};
constexpr uint32_t kTemplateBytes = 2 * kFeatureDim;
constexpr Block userMeans(uint32_t userCount) { return after(kUserCodes, 2, userCount * kFeatureDim); }
constexpr uint32_t bytes(uint32_t userCount) { return userMeans(userCount).end(); }
}  // namespace user_file

static_assert(code_file::kBaseBytes == 6536 && code_file::kBytes == 13324, "jpcode.uni");
static_assert(tree_file::kClusterMembers.offset == 8000 && tree_file::kClusterStart.offset == 14936 &&
                  tree_file::kBytes == 15336,
              "jptree.dat");
static_assert(print_file::kClassMeans.offset == 150528 && print_file::kEigenVectors.offset == 777984 &&
                  print_file::kMqdfWeights.offset == 7052544 &&
                  print_file::kCommonVariance.offset == 7327056 && print_file::kBytes == 7327060,
              "jpprint.dat");
static_assert(aux_file::kTables[1].offset == 13072 && aux_file::kTables[2].offset == 26144 &&
                  aux_file::kBytes == 39216,
              "jpserht.dat");
static_assert(second_file::kBytes == 651648, "jpprint2.dat");
static_assert(user_file::bytes(5) == 2048 + 960, "jpuser.dat");

// Number of used entries of a code list of `slots` entries: the index of the
// first kEndCode, or `slots` when there is none.
inline uint32_t countUsedCodes(const uint16_t* codes, uint32_t slots) {
    uint32_t count = 0;
    while (count < slots && codes[count] != kEndCode) ++count;
    return count;
}

// Index of the first kEndCode among `count` codes, or -1 when none is. A code
// list that recognition reads by index must hold none.
inline int32_t findEndCode(const uint16_t* codes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (codes[i] == kEndCode) return static_cast<int32_t>(i);
    }
    return -1;
}

// What is wrong with a cluster tree, or null when it is sound: every start in
// 0..kClusterMemberSlots - 1, every list ended by kEndCode inside the table,
// and at most kMaxClusterMembers admissible members per list. Members of
// kClassCount or more are skipped by recognition and allowed here. The cluster
// at fault is stored in *cluster when `cluster` is not null.
inline const char* checkClusterTree(const uint16_t* members, const int16_t* start,
                                    uint32_t* cluster = nullptr) {
    for (uint32_t c = 0; c < kClusterCount; ++c) {
        if (cluster != nullptr) *cluster = c;
        if (start[c] < 0 || static_cast<uint32_t>(start[c]) >= kClusterMemberSlots) {
            return "cluster list start outside the member table";
        }
        uint32_t admissible = 0;
        uint32_t i = static_cast<uint32_t>(start[c]);
        while (i < kClusterMemberSlots && members[i] != kEndCode) {
            if (members[i] < kClassCount) ++admissible;
            ++i;
        }
        if (i == kClusterMemberSlots) return "cluster member list not ended inside the table";
        if (admissible > kMaxClusterMembers) return "cluster with more than 2468 members";
    }
    return nullptr;
}

}  // namespace layout
}  // namespace nokari

#endif
