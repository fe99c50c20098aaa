// load_dictionaries.cpp - reading the data files into the engine state.
//
// Files are read strictly in order, each closed before the next is opened:
// "jpcode.uni", "jptree.dat", "jpprint.dat", "jpserht.dat", "jpprint2.dat"
// (engine type 9) and the optional "jpuser.dat". Every block is read straight
// into its destination as whole items and then decoded from little-endian in
// place. A block that does not arrive whole, and content that would make
// recognition read or write outside its tables, answer 16; a required file
// that cannot be opened answers 17; a missing "jpuser.dat" is no error.
#include "dictionary/load_dictionaries.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "core/engine_alloc.h"
#include "core/engine_ops.h"
#include "core/engine_state.h"
#include "dictionary/data_layout.h"
#include "dictionary/open_data_file.h"

namespace nokari {

static_assert(kClassCount == static_cast<int32_t>(layout::kClassCount) &&
                  kFeatureDim == static_cast<int32_t>(layout::kFeatureDim) &&
                  kEigenCount == static_cast<int32_t>(layout::kEigenCount) &&
                  kSecondClassCount == static_cast<int32_t>(layout::kSecondClassCount),
              "engine dimensions and file layout agree");
static_assert(sizeof(EngineState::clusterCentres) == layout::tree_file::kClusterCentres.bytes() &&
                  sizeof(EngineState::clusterMembers) == layout::tree_file::kClusterMembers.bytes() &&
                  sizeof(EngineState::clusterStart) == layout::tree_file::kClusterStart.bytes() &&
                  sizeof(EngineState::auxiliaryTables) == layout::aux_file::kBytes &&
                  sizeof(EngineState::userCodes) == layout::user_file::kUserCodes.bytes(),
              "fixed tables match their blocks");

namespace {

// In-place conversion of little-endian file bytes to host values.
void decode16(void* block, std::size_t count) {
    uint8_t* bytes = static_cast<uint8_t*>(block);
    for (std::size_t i = 0; i < count; ++i) {
        const uint16_t value = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        std::memcpy(bytes + 2 * i, &value, 2);
    }
}

void decode32(void* block, std::size_t count) {
    uint8_t* bytes = static_cast<uint8_t*>(block);
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* p = bytes + 4 * i;
        const uint32_t value = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        std::memcpy(bytes + 4 * i, &value, 4);
    }
}

// Maps the whole pages of a fresh block in one call before a read fills
// it: the read would otherwise fault them in one by one, which for the
// megabytes of the dictionaries costs more than the copy. A block whose
// first page is already there (heap memory used before, as on a second
// load) is left alone. Only a hint: the contents are the read's either way.
void prefault(void* block, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr std::uintptr_t kPage = 4096;
    constexpr std::size_t kWorthIt = 64 * 1024;
    if (bytes < kWorthIt) return;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kPage - 1);
    unsigned char resident = 0;
    if (end > begin && mincore(reinterpret_cast<void*>(begin), kPage, &resident) == 0 && (resident & 1) == 0) {
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    }
#else
    (void)block;
    (void)bytes;
#endif
}

// Reads `count` whole items of `itemBytes` into `destination`; true only when
// all of them arrived.
bool readItems(std::FILE* file, void* destination, std::size_t itemBytes, std::size_t count) {
    prefault(destination, itemBytes * count);
    return std::fread(destination, itemBytes, count, file) == count;
}

bool read16(std::FILE* file, void* destination, std::size_t count) {
    if (!readItems(file, destination, 2, count)) return false;
    decode16(destination, count);
    return true;
}

bool read32(std::FILE* file, void* destination, std::size_t count) {
    if (!readItems(file, destination, 4, count)) return false;
    decode32(destination, count);
    return true;
}

// Closes `file` and passes `status` on.
int32_t closeWith(std::FILE* file, int32_t status) {
    std::fclose(file);
    return status;
}

int32_t loadCodeFile(EngineState& s) {
    std::FILE* file = openDataFile(layout::code_file::kWideName);
    if (file == nullptr) return kStatusCannotOpen;
    const std::size_t classes = static_cast<std::size_t>(s.classCount);
    const std::size_t second = static_cast<std::size_t>(s.secondClassCount);
    if (!read16(file, s.classCodes, classes)) return closeWith(file, kStatusFileTooShort);
    if (s.secondDictionaryEnabled && !read16(file, s.secondClassCodes, second)) {
        return closeWith(file, kStatusFileTooShort);
    }
    std::fclose(file);
    // 0xFFFF ends every code list downstream; a class with that code would
    // cut the result short.
    if (layout::findEndCode(s.classCodes, static_cast<uint32_t>(classes)) >= 0) return kStatusFileTooShort;
    if (s.secondDictionaryEnabled && layout::findEndCode(s.secondClassCodes, static_cast<uint32_t>(second)) >= 0) {
        return kStatusFileTooShort;
    }
    return kStatusOk;
}

int32_t loadTreeFile(EngineState& s) {
    std::FILE* file = openDataFile(layout::tree_file::kWideName);
    if (file == nullptr) return kStatusCannotOpen;
    const bool whole = readItems(file, s.clusterCentres, layout::tree_file::kClusterCentres.itemBytes,
                                 layout::tree_file::kClusterCentres.itemCount) &&
                       read16(file, s.clusterMembers, layout::kClusterMemberSlots) &&
                       read16(file, s.clusterStart, layout::kClusterCount);
    std::fclose(file);
    if (!whole) return kStatusFileTooShort;
    decode16(s.clusterCentres, layout::kClusterCount * layout::kClusterDim);
    // The coarse walk indexes the member table by these lists.
    if (layout::checkClusterTree(s.clusterMembers, s.clusterStart) != nullptr) return kStatusFileTooShort;
    return kStatusOk;
}

int32_t loadPrintFile(EngineState& s) {
    std::FILE* file = openDataFile(layout::print_file::kWideName);
    if (file == nullptr) return kStatusCannotOpen;
    const std::size_t classes = static_cast<std::size_t>(s.classCount);
    const std::size_t dim = static_cast<std::size_t>(s.featureDim);
    const std::size_t eigen = static_cast<std::size_t>(s.eigenCount);
    const std::size_t weights = classes * (eigen + 1);
    const std::size_t vectors = classes * eigen * dim;
    s.mqdfWeights = static_cast<float*>(engineAlloc(weights * sizeof(float)));
    s.eigenVectors = static_cast<int8_t*>(engineAlloc(vectors));
    if (s.mqdfWeights == nullptr || s.eigenVectors == nullptr) {
        std::fclose(file);
        engineOps.releaseBuffers(s);
        return kStatusOutOfMemory;
    }
    const bool whole = read32(file, s.projectionMatrix, dim * layout::kDirectionFeatureSize) &&
                       read16(file, s.classMeans, classes * dim) &&
                       readItems(file, s.eigenVectors, 1, vectors) && read32(file, s.mqdfWeights, weights) &&
                       read32(file, &s.commonVariance, 1);
    std::fclose(file);
    if (!whole) {
        engineOps.releaseBuffers(s);
        return kStatusFileTooShort;
    }
    return kStatusOk;
}

int32_t loadAuxiliaryFile(EngineState& s) {
    std::FILE* file = openDataFile(layout::aux_file::kWideName);
    if (file == nullptr) return kStatusCannotOpen;
    for (uint32_t t = 0; t < layout::kAuxiliaryTableCount; ++t) {
        if (!read32(file, s.auxiliaryTables[t], layout::kAuxiliaryTableLength)) {
            return closeWith(file, kStatusFileTooShort);
        }
    }
    std::fclose(file);
    return kStatusOk;
}

int32_t loadSecondFile(EngineState& s) {
    std::FILE* file = openDataFile(layout::second_file::kWideName);
    if (file == nullptr) return kStatusCannotOpen;
    const std::size_t count = static_cast<std::size_t>(s.secondClassCount) * static_cast<std::size_t>(s.featureDim);
    if (!read16(file, s.secondMeans, count)) return closeWith(file, kStatusFileTooShort);
    std::fclose(file);
    return kStatusOk;
}

int32_t loadUserFile(EngineState& s) {
    std::FILE* file = openDataFile(layout::user_file::kWideName);
    if (file == nullptr) {
        s.userCount = 0;  // no user dictionary: recognition works without one
        return kStatusOk;
    }
    if (!read16(file, s.userCodes, layout::kUserCodeSlots)) return closeWith(file, kStatusFileTooShort);
    // The used codes are those before the first 0xFFFF, so none of them is
    // the end marker.
    s.userCount = static_cast<int32_t>(layout::countUsedCodes(s.userCodes, layout::kUserCodeSlots));
    if (s.userCount == 0) return closeWith(file, kStatusOk);
    const std::size_t count = static_cast<std::size_t>(s.userCount) * static_cast<std::size_t>(s.featureDim);
    s.userMeans = static_cast<int16_t*>(engineAlloc(count * sizeof(int16_t)));
    if (s.userMeans == nullptr) return closeWith(file, kStatusOutOfMemory);
    if (!read16(file, s.userMeans, count)) return closeWith(file, kStatusFileTooShort);
    return closeWith(file, kStatusOk);
}

}  // namespace

int32_t loadDictionaries(EngineState& state) {
    int32_t status = loadCodeFile(state);
    if (status == kStatusOk) status = loadTreeFile(state);
    if (status == kStatusOk) status = loadPrintFile(state);
    if (status == kStatusOk) status = loadAuxiliaryFile(state);
    if (status == kStatusOk && state.secondDictionaryEnabled) status = loadSecondFile(state);
    if (status == kStatusOk) status = loadUserFile(state);
    return status;
}

}  // namespace nokari
