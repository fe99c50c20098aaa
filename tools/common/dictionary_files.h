// dictionary_files.h - host-side reading and writing of the dictionary files.
//
// The trainer, the tools and the test fixtures write and read the engine's
// data files through this one library; the byte layout comes from
// dictionary/data_layout.h, so both sides agree by construction. Files are
// little-endian whatever the host. Errors are thrown as std::runtime_error
// whose message names the file.
#ifndef NOKARI_TOOLS_COMMON_DICTIONARY_FILES_H
#define NOKARI_TOOLS_COMMON_DICTIONARY_FILES_H

#include <cstdint>
#include <string>
#include <vector>

namespace nokari::dictio {

// Everything of the five required files, in the engine's element types.
struct DictionarySet {
    std::vector<uint16_t> classCodes;        // 3268
    std::vector<uint16_t> secondClassCodes;  // 3394
    std::vector<int16_t> clusterCentres;     // 200 x 20
    std::vector<uint16_t> clusterMembers;    // 3468
    std::vector<int16_t> clusterStart;       // 200
    std::vector<float> projectionMatrix;     // 96 x 392, row-major
    std::vector<int16_t> classMeans;         // 3268 x 96
    std::vector<int8_t> eigenVectors;        // 3268 x 20 x 96
    std::vector<float> mqdfWeights;          // 3268 x 21
    float commonVariance = 1.0f;
    std::vector<float> auxiliaryTables;      // 3 x 3268
    std::vector<int16_t> secondMeans;        // 3394 x 96
};

// The optional user dictionary.
struct UserDictionary {
    std::vector<uint16_t> codes;  // at most 1024, none 0xFFFF
    std::vector<int16_t> means;   // codes.size() x 96
};

// Writes "jpcode.uni", "jptree.dat", "jpprint.dat", "jpserht.dat",
// "jpprint2.dat" into `folder` (which must exist), little-endian. Content is
// written as given (checkDictionarySet judges it). Throws std::runtime_error
// naming the file on a size mismatch or write failure.
void writeDictionaryFiles(const DictionarySet& set, const std::string& folder);

// Reads the five files back from `folder`; bytes after the last block are
// ignored. Throws naming the file when one is missing or short.
DictionarySet readDictionaryFiles(const std::string& folder);

// Writes "jpuser.dat" at `path`: 1024 codes padded with 0xFFFF, then the
// templates. Throws when there are more than 1024 codes, when a code is
// 0xFFFF (it would end the list early), on a size mismatch or write failure.
void writeUserDictionary(const UserDictionary& user, const std::string& path);

// Reads "jpuser.dat" at `path`: the codes before the first 0xFFFF (all 1024
// when there is none) and their templates. Throws when the file is missing or
// shorter than its used templates.
UserDictionary readUserDictionary(const std::string& path);

// Checks what the engine's loader enforces: the vector sizes, no 0xFFFF among
// the base and second-dictionary codes, a cluster tree whose lists start
// inside the member table, end with 0xFFFF inside it and hold at most 2468
// classes below 3268. Answers an empty string, or what is wrong.
std::string checkDictionarySet(const DictionarySet& set);

}  // namespace nokari::dictio

#endif
