// harness.h - shared pieces of the fuzz targets, the replay runner and the
// soak command.
//
//   fail / FUZZ_CHECK     report a broken invariant and abort (so libFuzzer and
//                         the replay runner both see a crash)
//   ByteReader            takes fields off the front and a control footer
//                         off the back of an input
//   DataSet               the six data files in memory: a synthetic but valid
//                         dictionary, or the shipped one read from disk
//   ScratchDir            a private data folder that NOKARI_DATA_DIR points at
//   HostImage             a host page whose rows are exact-size heap blocks,
//                         so any read outside the described box is caught
//   makeGlyph             a few fixed characters drawn in ASCII art
//   checkResultRecord     the invariants of a result record after a call
//   expectNothingHeld     no engine block is still allocated
#ifndef NOKARI_FUZZ_HARNESS_H
#define NOKARI_FUZZ_HARNESS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "nokari.h"

namespace nokari_fuzz {

[[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

#define FUZZ_CHECK(cond, ...)                                   \
    do {                                                        \
        if (!(cond)) ::nokari_fuzz::fail("check failed: " #cond " -- " __VA_ARGS__); \
    } while (0)

// Reads little-endian fields from the front of a byte range; past the end it
// answers zeros. `takeFooter` removes n bytes from the back first.
class ByteReader {
public:
    ByteReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::vector<uint8_t> takeFooter(std::size_t n);
    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    int32_t i32() { return static_cast<int32_t>(u32()); }
    // Up to n bytes (fewer when the input ends).
    std::vector<uint8_t> bytes(std::size_t n);
    std::vector<uint8_t> rest();
    std::size_t remaining() const { return size_; }

private:
    const uint8_t* data_;
    std::size_t size_;
};

// The six data files, in the order the loader opens them.
enum DataFile { kCodeFile, kTreeFile, kPrintFile, kSerhtFile, kPrint2File, kUserFile, kFileCount };
extern const char* const kFileNames[kFileCount];

// Block layout of the files.
constexpr std::size_t kCodeBaseBytes = 3268 * 2;
constexpr std::size_t kCodeBothBytes = kCodeBaseBytes + 3394 * 2;
constexpr std::size_t kTreeBytes = 8000 + 3468 * 2 + 200 * 2;
constexpr std::size_t kPrintBytes = 150528 + 627456 + 6274560 + 274512 + 4;
constexpr std::size_t kSerhtBytes = 3 * 3268 * 4;
constexpr std::size_t kPrint2Bytes = 3394 * 96 * 2;
constexpr std::size_t kUserCodeBytes = 1024 * 2;
constexpr std::size_t kTemplateBytes = 96 * 2;
constexpr std::size_t kClassMeansOffset = 150528;

// Bytes a load of `engineType` needs from a required file (0 for "jpuser.dat",
// whose need depends on its content, and for "jpprint2.dat" in mode 3).
std::size_t requiredBytes(DataFile file, int32_t engineType);
// Bytes "jpuser.dat" needs for its content (2048 when shorter than that), and
// its entry count.
std::size_t userNeededBytes(const std::vector<uint8_t>& user, int32_t* count);

struct DataSet {
    std::vector<uint8_t> files[kFileCount];
    bool present[kFileCount] = {false, false, false, false, false, false};
};

// A dictionary whose every table is within the content rules (codes never
// 0xFFFF, a cluster tree covering every class once), filled with small
// pseudo-random numbers from `seed`. No "jpuser.dat".
DataSet syntheticDictionary(uint32_t seed);

// Folder of the shipped dictionaries: NOKARI_FUZZ_DATA_DIR, else the source
// tree's data folder. Reads the five base files (and "jpuser.dat" when there
// is one). False when a base file is missing or too short; then `set` holds
// the synthetic dictionary instead, so targets still run on a bare checkout.
bool loadShippedDictionary(DataSet& set, std::string* folder);

// A "jpuser.dat" with `count` entries, each a copy of the class mean of a
// base class taken from `print` ("jpprint.dat"), coded from `firstCode` on.
std::vector<uint8_t> userDictionaryFromMeans(const std::vector<uint8_t>& print, int count,
                                             uint16_t firstCode, uint32_t seed);

// The features of each fixed character as the loaded engine measures them
// (the record's truncated features, as little-endian int16 bytes): user
// templates that match those characters closely. Needs a loaded engine.
std::vector<std::vector<uint8_t>> glyphTemplates();

// A "jpuser.dat" holding `templates`, coded from `firstCode` on.
std::vector<uint8_t> userDictionaryFromTemplates(const std::vector<std::vector<uint8_t>>& templates,
                                                 uint16_t firstCode);

// A private folder for data files, removed with its files on destruction.
// `activate` points NOKARI_DATA_DIR at it.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    void activate() const;
    void write(DataFile file, const uint8_t* bytes, std::size_t size);
    void write(DataFile file, const std::vector<uint8_t>& bytes) { write(file, bytes.data(), bytes.size()); }
    // Points the file at an existing one (a symbolic link, no copy).
    void link(DataFile file, const std::string& target);
    void remove(DataFile file);
    // Writes every present file of `set` and removes the absent ones.
    void writeAll(const DataSet& set);

private:
    std::string path_;
};

// A host page holding one character box. Each row in top..bottom-1 is its own
// heap block of exactly the bytes the request allows the engine to read
// ((right - 1) / 8 + 1), and the row-pointer array holds exactly those rows,
// so AddressSanitizer reports any read outside them.
class HostImage {
public:
    // Box fields as in the request; pixels cycle through `pixels` (all
    // background when empty). A box that cannot be described (bottom < top,
    // right < 0) gets no rows.
    HostImage(int32_t top, int32_t bottom, int32_t left, int32_t right,
              const std::vector<uint8_t>& pixels);
    ~HostImage();
    HostImage(const HostImage&) = delete;
    HostImage& operator=(const HostImage&) = delete;
    // The value for CharImageRequest::rows (rows[y] valid for top <= y < bottom).
    const uint8_t* const* rows() const { return rowsOrigin_; }
    // True when no row byte changed since construction.
    bool unchanged() const;

private:
    std::vector<uint8_t*> blocks_;
    std::vector<uint8_t> copy_;
    std::size_t rowBytes_ = 0;
    const uint8_t** pointerBlock_ = nullptr;
    const uint8_t* const* rowsOrigin_ = nullptr;
};

// One fixed character ready to recognise: the request points into `image`.
struct Glyph {
    std::unique_ptr<HostImage> image;
    CharImageRequest request;
};
// Number of fixed characters.
int glyphCount();
// Fixed character `which` (0..glyphCount()-1) with its box starting at page
// column `shift` (0..7 moves it through the bits of a byte); engine type 3,
// flags 0.
Glyph makeGlyph(int which, int shift);
// The same character as page bytes (rows top..bottom-1, each
// (right - 1) / 8 + 1 bytes, as HostImage takes them) and its request
// fields (rows left null).
std::vector<uint8_t> glyphPage(int which, int shift, CharImageRequest* request);

// Byte every result is filled with before a call, to see what was written.
constexpr uint8_t kCanary = 0xA5;
void fillCanary(RecogResult& result);

// Checks a result record after RecogJapaneseChar answered `status`:
// 2 leaves it untouched; 0 gives codes/scores ending in 0xFFFF/0x7FFF at the
// same index, scores 0..254, flags 0 or 1, the two spare bytes and everything
// after the end markers untouched, and for the empty result (U+0020 alone)
// untouched features. 4 is accepted either untouched or as a complete record.
// `boxEmpty`: the box is at most one pixel wide or high, or holds no ink, so
// the answer must be the empty result. `refined`: the engine was loaded with
// type 9, whose refinement may leave the list it replaced (up to and
// including that list's end markers) behind its own end markers.
void checkResultRecord(const RecogResult& result, int32_t status, bool boxEmpty, bool refined);

// Aborts when the engine still holds any heap block.
void expectNothingHeld(const char* where);

}  // namespace nokari_fuzz

#endif
