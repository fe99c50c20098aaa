// model_format.h - the one description of the language model's file, used
// by the trainer to write it and by the reader to check and read it.
//
// All numbers little-endian. A 64-byte header, then the payload:
//
//   offset size  field
//   0      8     magic "NKRLM\0\0\1"
//   8      4     format version (kFormatVersion)
//   12     4     order N (1..kMaxOrder)
//   16     4     vocabulary size V (tokens; at most kMaxVocabulary)
//   20     4     class count (kClassCount)
//   24     20    entries of levels 1..5 (level 1 has V; levels past N 0)
//   44     4     payload size in bytes
//   48     4     CRC-32 of the payload
//   52     4     CRC-32 of bytes 0..51
//   56     8     zero
//
// Payload, each array starting on a 4-byte boundary (zero padding):
//   tokens     u32[V]      token codes, strictly increasing (a token's id
//                          is its index); code points, then the sentence
//                          marks and the class tokens (char_class.h)
//   unseen     u32[classes] characters of each class the vocabulary lacks
//   for each level k = 1..N, with n entries:
//     word     u16[n]      (levels 2..N) token id of the entry's last token
//     prob     u16[n]      -log2 p(word | context) * kLogScale, rounded;
//                          kImpossible for probability zero
//     backoff  i16[n]      (levels 1..N-1) log2 backoff weight * kLogScale
//     child    u32[n + 1]  (levels 1..N-1) the entries of level k + 1 that
//                          extend entry i are child[i] .. child[i+1]-1,
//                          their words strictly increasing
// Level 1 entry i is token i. An n-gram's entry sits under the entry of its
// first n-1 tokens, so a lookup walks from the oldest token to the newest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace nokari::lm {

constexpr uint32_t kFormatVersion = 1;
constexpr uint32_t kMaxOrder = 5;
constexpr uint32_t kMaxVocabulary = 4096;
constexpr size_t kHeaderSize = 64;
constexpr double kLogScale = 1024.0;
constexpr uint16_t kImpossible = 0xFFFF;
extern const unsigned char kMagic[8];

// A model as numbers: what the trainer fills and the writer stores.
struct ModelImage {
    uint32_t order = 0;
    std::vector<uint32_t> tokens;
    std::vector<uint32_t> unseen;  // kClassCount entries
    struct Level {
        std::vector<uint16_t> word;     // empty for level 1
        std::vector<uint16_t> prob;
        std::vector<int16_t> backoff;   // empty for the last level
        std::vector<uint32_t> child;    // empty for the last level
    };
    std::vector<Level> levels;  // order entries
};

// Why a file is not a model.
enum class FormatStatus {
    kOk,
    kTooShort,
    kBadMagic,
    kBadVersion,
    kBadHeader,     // header checksum or fields out of range
    kBadSize,       // file size disagrees with the header
    kBadChecksum,   // payload checksum
    kBadContent,    // arrays out of order or out of range
};
const char* formatStatusMessage(FormatStatus status);

// A checked model in place: views into the bytes it was decoded from.
struct ModelView {
    uint32_t order = 0;
    uint32_t vocabulary = 0;
    const unsigned char* tokens = nullptr;
    const unsigned char* unseen = nullptr;
    struct Level {
        uint32_t entries = 0;
        const unsigned char* word = nullptr;
        const unsigned char* prob = nullptr;
        const unsigned char* backoff = nullptr;
        const unsigned char* child = nullptr;
    };
    Level levels[kMaxOrder];
};

// Little-endian numbers at any address; one plain load on a little-endian
// host.
inline uint16_t loadU16(const unsigned char* p, size_t i) {
    p += 2 * i;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
#else
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
#endif
}
inline uint32_t loadU32(const unsigned char* p, size_t i) {
    p += 4 * i;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
#else
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
#endif
}

// The file's bytes for a model; throws std::invalid_argument when the
// image breaks the layout's rules (the same rules decodeModel checks).
std::vector<unsigned char> encodeModel(const ModelImage& image);

// Checks `size` bytes at `data` (the whole file) and fills `view` with
// pointers into them. `data` must outlive the view.
FormatStatus decodeModel(const unsigned char* data, size_t size, ModelView* view);

// The image of a checked view (for tools and tests).
ModelImage imageOf(const ModelView& view);

}  // namespace nokari::lm
