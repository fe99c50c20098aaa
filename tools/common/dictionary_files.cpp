// dictionary_files.cpp - little-endian encoding of the dictionary files.
#include "dictionary_files.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "dictionary/data_layout.h"

namespace nokari::dictio {
namespace {

namespace L = nokari::layout;

using Bytes = std::vector<uint8_t>;

// An empty folder leaves the bare name, which is relative to the current directory; adding "/"
// would point to the root. A separator already at the end is not doubled, so "data" and "data/"
// lead to the same file.
std::string joinPath(const std::string& folder, const char* name) {
    if (folder.empty()) return name;
    const char last = folder.back();
    if (last == '/' || last == '\\') return folder + name;
    return folder + "/" + name;
}

// Errors leave as std::runtime_error in the form "FILE: what". checkDictionarySet catches exactly
// this type to turn a size error into its answer, so changing the type here would break it.
[[noreturn]] void fail(const std::string& file, const std::string& what) {
    throw std::runtime_error(file + ": " + what);
}

// The blocks are written one after another without a length of their own, so a vector of the wrong
// size would shift everything behind it in the file.
template <class T>
void requireSize(const std::vector<T>& values, std::size_t expected, const char* file,
                 const char* member) {
    if (values.size() != expected) {
        fail(file, std::string(member) + " holds " + std::to_string(values.size()) +
                       " values, the file needs " + std::to_string(expected));
    }
}

// Appends each value as little-endian bytes of its own width.
template <class T>
void append(Bytes& out, const T* values, std::size_t count) {
    // memcpy into an unsigned integer of the same width keeps the bit pattern, so signed numbers
    // and floats take the same path. The shifts then fix the byte order whatever the host's is:
    // the int16_t -2 is 0xFFFE and is written as FE FF.
    static_assert(std::is_arithmetic<T>::value, "numbers only");
    for (std::size_t i = 0; i < count; ++i) {
        if constexpr (sizeof(T) == 1) {
            uint8_t v;
            std::memcpy(&v, &values[i], 1);
            out.push_back(v);
        } else if constexpr (sizeof(T) == 2) {
            uint16_t v;
            std::memcpy(&v, &values[i], 2);
            out.push_back(static_cast<uint8_t>(v & 0xFF));
            out.push_back(static_cast<uint8_t>(v >> 8));
        } else {
            static_assert(sizeof(T) == 4, "1, 2 or 4 bytes");
            uint32_t v;
            std::memcpy(&v, &values[i], 4);
            // Lowest byte first: the IEEE float 1.0 has the pattern 0x3F800000 and comes out as 00
            // 00 80 3F.
            for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
        }
    }
}

template <class T>
void append(Bytes& out, const std::vector<T>& values) {
    append(out, values.data(), values.size());
}

// Decodes `count` little-endian values of T from `in` at `offset`.
template <class T>
void decode(const Bytes& in, std::size_t offset, T* values, std::size_t count) {
    // Reverses append. There is no bounds check here: the caller must know that offset + count *
    // sizeof(T) bytes are present, which the minimum size given to readFile is for.
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* p = in.data() + offset + i * sizeof(T);
        if constexpr (sizeof(T) == 1) {
            std::memcpy(&values[i], p, 1);
        } else if constexpr (sizeof(T) == 2) {
            // The bytes FE FF give 0xFE | 0xFF00 = 0xFFFE, which an int16_t takes back as -2.
            const uint16_t v = static_cast<uint16_t>(p[0] | (p[1] << 8));
            std::memcpy(&values[i], &v, 2);
        } else {
            // Each byte is widened to uint32_t before the shift; as a plain int, a top byte of
            // 0x80 or more would be shifted into the sign bit.
            const uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
            std::memcpy(&values[i], &v, 4);
        }
    }
}

// The count follows from the block's size in bytes, so T must be as wide as the block's items: 8
// bytes give four uint16_t but only two floats.
template <class T>
std::vector<T> decodeBlock(const Bytes& in, const L::Block& block) {
    std::vector<T> values(block.bytes() / sizeof(T));
    decode(in, block.offset, values.data(), values.size());
    return values;
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) fail(path, "cannot be created");
    const std::size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Closing flushes what is still buffered, so a full disk may show only here. The file is
    // closed before the result is judged, so that fail does not leave it open.
    const bool closed = std::fclose(file) == 0;
    if (written != bytes.size() || !closed) fail(path, "write failed");
}

// Reads the whole file; throws when it is missing or shorter than `needed`.
Bytes readFile(const std::string& path, std::size_t needed) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) fail(path, "cannot be opened");
    Bytes bytes;
    uint8_t chunk[1 << 16];
    // fread answers 0 both at the end and on an error; ferror below tells the two apart. A file of
    // 100000 bytes arrives as chunks of 65536 and 34464.
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) fail(path, "read failed");
    // `needed` is a minimum and a longer file is accepted. readUserDictionary depends on this: it
    // asks for the code slots alone and then uses the bytes behind them.
    if (bytes.size() < needed) {
        fail(path, "too short: " + std::to_string(bytes.size()) + " bytes, needs " + std::to_string(needed));
    }
    return bytes;
}

// Size check of every member, naming the file it belongs to.
void requireSizes(const DictionarySet& s) {
    // A new vector in DictionarySet needs a line here as well as in the writer and the reader.
    // commonVariance is a single number and has no length to check.
    requireSize(s.classCodes, L::kClassCount, L::code_file::kName, "classCodes");
    requireSize(s.secondClassCodes, L::kSecondClassCount, L::code_file::kName, "secondClassCodes");
    requireSize(s.clusterCentres, L::kClusterCount * L::kClusterDim, L::tree_file::kName, "clusterCentres");
    requireSize(s.clusterMembers, L::kClusterMemberSlots, L::tree_file::kName, "clusterMembers");
    requireSize(s.clusterStart, L::kClusterCount, L::tree_file::kName, "clusterStart");
    requireSize(s.projectionMatrix, L::print_file::kProjectionMatrix.itemCount, L::print_file::kName,
                "projectionMatrix");
    requireSize(s.classMeans, L::print_file::kClassMeans.itemCount, L::print_file::kName, "classMeans");
    requireSize(s.eigenVectors, L::print_file::kEigenVectors.itemCount, L::print_file::kName, "eigenVectors");
    requireSize(s.mqdfWeights, L::print_file::kMqdfWeights.itemCount, L::print_file::kName, "mqdfWeights");
    requireSize(s.auxiliaryTables, L::kAuxiliaryTableCount * L::kAuxiliaryTableLength, L::aux_file::kName,
                "auxiliaryTables");
    requireSize(s.secondMeans, L::second_file::kSecondMeans.itemCount, L::second_file::kName, "secondMeans");
}

}  // namespace

void writeDictionaryFiles(const DictionarySet& set, const std::string& folder) {
    // Done before a file is opened, so a set with a wrong size leaves the existing files as they
    // were. The order of the appends below is the file layout and has to agree with the block
    // offsets that readDictionaryFiles uses.
    requireSizes(set);
    Bytes bytes;
    append(bytes, set.classCodes);
    append(bytes, set.secondClassCodes);
    writeFile(joinPath(folder, L::code_file::kName), bytes);

    bytes.clear();
    append(bytes, set.clusterCentres);
    append(bytes, set.clusterMembers);
    append(bytes, set.clusterStart);
    writeFile(joinPath(folder, L::tree_file::kName), bytes);

    bytes.clear();
    bytes.reserve(L::print_file::kBytes);
    append(bytes, set.projectionMatrix);
    append(bytes, set.classMeans);
    append(bytes, set.eigenVectors);
    append(bytes, set.mqdfWeights);
    // Written as an array of one, behind the four blocks of this file.
    append(bytes, &set.commonVariance, 1);
    writeFile(joinPath(folder, L::print_file::kName), bytes);

    bytes.clear();
    append(bytes, set.auxiliaryTables);
    writeFile(joinPath(folder, L::aux_file::kName), bytes);

    bytes.clear();
    append(bytes, set.secondMeans);
    writeFile(joinPath(folder, L::second_file::kName), bytes);
}

DictionarySet readDictionaryFiles(const std::string& folder) {
    DictionarySet set;
    // The minimum size passed here is what keeps the decodeBlock calls after it inside `bytes`;
    // the same pairing holds for each file below. If one file fails, the exception leaves the
    // function and no partly filled set is returned.
    Bytes bytes = readFile(joinPath(folder, L::code_file::kName), L::code_file::kBytes);
    set.classCodes = decodeBlock<uint16_t>(bytes, L::code_file::kClassCodes);
    set.secondClassCodes = decodeBlock<uint16_t>(bytes, L::code_file::kSecondClassCodes);

    bytes = readFile(joinPath(folder, L::tree_file::kName), L::tree_file::kBytes);
    set.clusterCentres = decodeBlock<int16_t>(bytes, L::tree_file::kClusterCentres);
    set.clusterMembers = decodeBlock<uint16_t>(bytes, L::tree_file::kClusterMembers);
    set.clusterStart = decodeBlock<int16_t>(bytes, L::tree_file::kClusterStart);

    bytes = readFile(joinPath(folder, L::print_file::kName), L::print_file::kBytes);
    set.projectionMatrix = decodeBlock<float>(bytes, L::print_file::kProjectionMatrix);
    set.classMeans = decodeBlock<int16_t>(bytes, L::print_file::kClassMeans);
    set.eigenVectors = decodeBlock<int8_t>(bytes, L::print_file::kEigenVectors);
    set.mqdfWeights = decodeBlock<float>(bytes, L::print_file::kMqdfWeights);
    decode(bytes, L::print_file::kCommonVariance.offset, &set.commonVariance, 1);

    bytes = readFile(joinPath(folder, L::aux_file::kName), L::aux_file::kBytes);
    // The tables take up the whole file, so the block is made on the spot: offset 0, items of 4
    // bytes, and as many as the file size divided by 4.
    set.auxiliaryTables = decodeBlock<float>(bytes, L::Block{0, 4, L::aux_file::kBytes / 4});

    bytes = readFile(joinPath(folder, L::second_file::kName), L::second_file::kBytes);
    set.secondMeans = decodeBlock<int16_t>(bytes, L::second_file::kSecondMeans);
    return set;
}

void writeUserDictionary(const UserDictionary& user, const std::string& path) {
    if (user.codes.size() > L::kUserCodeSlots) {
        fail(path, std::to_string(user.codes.size()) + " user codes, at most 1024 fit");
    }
    // 0xFFFF marks an unused slot. As a real code it would make the reader stop there and lose the
    // codes behind it.
    if (L::findEndCode(user.codes.data(), static_cast<uint32_t>(user.codes.size())) >= 0) {
        fail(path, "user code 0xFFFF would end the list");
    }
    requireSize(user.means, user.codes.size() * L::kFeatureDim, path.c_str(), "means");
    std::vector<uint16_t> codes(user.codes);
    // The code list takes up all its slots however few are used, so the means start at the same
    // offset in each file. With 3 codes the other 1021 slots hold the end code; a full list has no
    // end code at all.
    codes.resize(L::kUserCodeSlots, L::kEndCode);
    Bytes bytes;
    append(bytes, codes);
    append(bytes, user.means);
    writeFile(path, bytes);
}

UserDictionary readUserDictionary(const std::string& path) {
    // The size is checked in two steps, because the number of templates is known only after the
    // codes have been read: first the slots alone, then the total for `count` templates.
    Bytes bytes = readFile(path, L::user_file::kUserCodes.bytes());
    std::vector<uint16_t> slots = decodeBlock<uint16_t>(bytes, L::user_file::kUserCodes);
    const uint32_t count = L::countUsedCodes(slots.data(), L::kUserCodeSlots);
    if (bytes.size() < L::user_file::bytes(count)) {
        fail(path, "too short for its " + std::to_string(count) + " templates");
    }
    UserDictionary user;
    // Only the slots before the first end code are kept, so that codes and means again describe
    // the same number of templates.
    user.codes.assign(slots.begin(), slots.begin() + count);
    user.means = decodeBlock<int16_t>(bytes, L::user_file::userMeans(count));
    return user;
}

// Answers the first problem found as text, or an empty string if there is none. The sizes must be
// checked first: the searches below run over fixed counts and would read past the end of a shorter
// vector.
std::string checkDictionarySet(const DictionarySet& set) {
    try {
        requireSizes(set);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    int32_t at = L::findEndCode(set.classCodes.data(), L::kClassCount);
    if (at >= 0) return "classCodes[" + std::to_string(at) + "] is 0xFFFF";
    at = L::findEndCode(set.secondClassCodes.data(), L::kSecondClassCount);
    if (at >= 0) return "secondClassCodes[" + std::to_string(at) + "] is 0xFFFF";
    uint32_t cluster = 0;
    // A null answer means that nothing was found; otherwise `cluster` has been set to the place to
    // name in the message.
    if (const char* what = L::checkClusterTree(set.clusterMembers.data(), set.clusterStart.data(), &cluster)) {
        return std::string(what) + " (cluster " + std::to_string(cluster) + ")";
    }
    return std::string();
}

}  // namespace nokari::dictio
