// bench_inputs.cpp - rendered characters, the benchmark data folder, heap and
// resident-set counters.
#include "bench_inputs.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <tuple>

#include "dictionary_files.h"
#include "glyph_renderer.h"

// Counting wrappers: the benchmark is linked with --wrap=malloc and
// --wrap=aligned_alloc, so the engine core's requests (and any other code
// linked statically) come through here first.
extern "C" {
// With --wrap the linker binds this name to the C library's own malloc. Calling plain malloc from
// the wrapper would lead back into the wrapper and recurse without end.
void* __real_malloc(std::size_t bytes);
void* __real_aligned_alloc(std::size_t alignment, std::size_t bytes);
}

namespace {
// Running sums of what was requested. Nothing is subtracted when a block is freed, so a load that
// allocates and releases scratch memory still shows all of it.
uint64_t heapCalls = 0;
uint64_t heapBytes = 0;
}  // namespace

extern "C" void* __wrap_malloc(std::size_t bytes) {
    ++heapCalls;
    heapBytes += bytes;
    return __real_malloc(bytes);
}

extern "C" void* __wrap_aligned_alloc(std::size_t alignment, std::size_t bytes) {
    ++heapCalls;
    heapBytes += bytes;
    return __real_aligned_alloc(alignment, bytes);
}

namespace nokari::bench {
namespace {

// Common characters of every script: kanji, hiragana, katakana, Latin and
// digits in their full-width forms. Ordinary shapes, so trimming calls them
// normal at every size.
const char32_t kNormalText[] = U"日本語文字認識新聞東京大学時間電話漢字書道銀行病院駅前"
                               U"あいうえおかきくけこさしすせそたなはまやらわをん"
                               U"アイウエオカキクケコサシスセソタナハマヤラワヲン"
                               U"ＡＢＣｘｙｚ０１２３４５６７８９";
// Long horizontal and vertical shapes, ranked through the fixed lists.
const char32_t kWideText[] = U"一ー＝…‥〜＿";
const char32_t kTallText[] = U"｜！：；ｌＩｉ‖";

const char* const kFonts[] = {
    "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
    "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf",
};

// Leaves through std::exit rather than abort, so static objects are destroyed and a fully built
// DataFolders still removes its folder.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "nokari_bench: %s\n", message.c_str());
    std::exit(1);
}

const char32_t* textOf(Shape shape) {
    switch (shape) {
        case Shape::wide: return kWideText;
        case Shape::tall: return kTallText;
        default: return kNormalText;
    }
}

// Maps a shape to the class number that engineFeatures returns for it, which samples() uses to
// drop characters trimmed into another class.
int32_t wantedClass(Shape shape) {
    switch (shape) {
        case Shape::wide: return 1;
        case Shape::tall: return 2;
        default: return 0;
    }
}

// A folder that links the shipped files, removed at exit.
struct DataFolders {
    // Both folders link the same shipped files; only `user` also gets a jpuser.dat, so the two
    // differ in nothing else.
    std::string plain;
    std::string user;

    DataFolders() {
        // Must be a writable array: mkdtemp replaces the X's in place, and the result is the
        // folder's real name.
        char pattern[] = "/tmp/nokari-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) fail("cannot create a temporary folder");
        root = pattern;
        plain = root + "/plain";
        user = root + "/user";
        namespace fs = std::filesystem;
        fs::create_directory(plain);
        fs::create_directory(user);
        const char* names[] = {"jpcode.uni", "jptree.dat", "jpprint.dat", "jpserht.dat", "jpprint2.dat"};
        for (const char* name : names) {
            // The link stores this path as written, and a relative target would be resolved from
            // the link's own folder, so NOKARI_BENCH_DATA_DIR has to be absolute.
            const fs::path source = fs::path(NOKARI_BENCH_DATA_DIR) / name;
            if (!fs::exists(source)) fail("missing shipped dictionary file " + source.string());
            fs::create_symlink(source, fs::path(plain) / name);
            fs::create_symlink(source, fs::path(user) / name);
        }
        writeUserFile();
    }
    ~DataFolders() {
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        // remove_all deletes the links themselves, not the files they point to.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // 1024 user entries whose templates are class means of the shipped
    // dictionary (every third class), so that some of them lie close enough
    // to a character to be merged.
    void writeUserFile() {
        try {
            const dictio::DictionarySet set = dictio::readDictionaryFiles(NOKARI_BENCH_DATA_DIR);
            dictio::UserDictionary dictionary;
            const std::size_t classes = set.classCodes.size();
            for (uint32_t i = 0; i < 1024; ++i) {
                // The modulo wraps round when the dictionary has fewer than 3070 classes: with
                // 3000 of them, entry 999 takes class 2997 and entry 1000 starts again at class 0.
                const std::size_t c = (static_cast<std::size_t>(i) * 3) % classes;
                // Codes run from 0xE000 to 0xE3FF, so each entry has its own even where two share
                // a template.
                dictionary.codes.push_back(static_cast<uint16_t>(0xE000 + i));
                // Means lie end to end, 96 values to a class: class 3 occupies values 288 to 383.
                dictionary.means.insert(dictionary.means.end(), set.classMeans.begin() + c * 96,
                                        set.classMeans.begin() + (c + 1) * 96);
            }
            dictio::writeUserDictionary(dictionary, user + "/jpuser.dat");
        } catch (const std::exception& e) {
            fail(e.what());
        }
    }

    std::string root;
};

// Built on the first call, so a program that never asks for a data folder creates none; destroyed
// at normal exit.
DataFolders& folders() {
    static DataFolders instance;
    return instance;
}

// What ensureLoaded() last loaded. Code that calls LoadJapaneseLibrary directly must call unload()
// first and free its own load afterwards, as the load benchmarks do, or this record no longer
// matches the engine.
struct Loaded {
    bool active = false;
    int32_t engineType = 0;
    bool withUser = false;
} loaded;

}  // namespace

const char* shapeName(Shape shape) {
    switch (shape) {
        case Shape::wide: return "wide";
        case Shape::tall: return "tall";
        default: return "normal";
    }
}

// Cache entries are never erased or altered, so the returned reference and pointers to requests
// inside it last for the run; the stage benchmarks keep such pointers.
const std::vector<Sample>& samples(Shape shape, int pixelSize, int32_t engineType) {
    static std::map<std::tuple<int, int, int32_t>, std::unique_ptr<std::vector<Sample>>> cache;
    auto key = std::make_tuple(static_cast<int>(shape), pixelSize, engineType);
    auto found = cache.find(key);
    if (found != cache.end()) return *found->second;

    auto list = std::make_unique<std::vector<Sample>>();
    try {
        for (const char* font : kFonts) {
            trainer::FontFace face(font, 0);
            for (const char32_t* c = textOf(shape); *c != 0; ++c) {
                if (!face.hasGlyph(*c)) continue;
                const trainer::InkBitmap ink = face.render(*c, pixelSize, trainer::Distortion{});
                // Blank glyphs have no ink to pack into a page.
                if (ink.width == 0) continue;
                Sample sample;
                sample.code = *c;
                sample.page = trainer::makePage(ink, 4);
                sample.page.request.engineType = engineType;
                // Only scratch space for engineFeatures; the shape class it returns is what is
                // kept.
                std::vector<float> transformed(trainer::kRawFeatures);
                sample.shapeClass = trainer::engineFeatures(sample.page, transformed.data());
                // Keep only the shapes this set stands for.
                if (sample.shapeClass != wantedClass(shape)) continue;
                list->push_back(std::move(sample));
            }
        }
    } catch (const std::exception& e) {
        fail(e.what());
    }
    // Callers pick samples with `i % set.size()`, which would divide by zero on an empty set.
    if (list->empty()) fail(std::string("no ") + shapeName(shape) + " character rendered");
    return *cache.emplace(key, std::move(list)).first->second;
}

const std::string& dataFolder(bool withUser) { return withUser ? folders().user : folders().plain; }

void ensureLoaded(int32_t engineType, bool withUser) {
    // Matching arguments return at once, so repeated calls between benchmarks cost no reload.
    if (loaded.active && loaded.engineType == engineType && loaded.withUser == withUser) return;
    unload();
    // Set before the load so that it reads this folder; the final 1 replaces the value left by an
    // earlier call with the other folder.
    setenv("NOKARI_DATA_DIR", dataFolder(withUser).c_str(), 1);
    LibraryDescriptor descriptor{0, engineType};
    const int32_t status = LoadJapaneseLibrary(&descriptor);
    if (status != 0) fail("LoadJapaneseLibrary answered " + std::to_string(status));
    loaded = Loaded{true, engineType, withUser};
}

void unload() {
    if (!loaded.active) return;
    // Names the type that was loaded, not the one a caller is about to load.
    LibraryDescriptor descriptor{0, loaded.engineType};
    FreeJapaneseLibrary(&descriptor);
    // Makes a second unload() do nothing, so callers need not know whether an engine is loaded.
    loaded.active = false;
}

void resetHeapCounts() {
    heapCalls = 0;
    heapBytes = 0;
}

HeapCounts heapCounts() { return HeapCounts{heapCalls, heapBytes}; }

namespace {

// `field` includes the colon, so it matches one whole name at the start of a line. strtoull skips
// the padding and stops at the unit: "VmRSS:  1234 kB" gives 1234 * 1024 = 1263616 bytes. An
// unreadable file or absent field gives 0.
uint64_t statusField(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0) return std::strtoull(line.c_str() + length, nullptr, 10) * 1024;
    }
    return 0;
}

}  // namespace

uint64_t residentBytes() { return statusField("VmRSS:"); }
// A high-water mark that does not fall when memory is freed, so differences between readings show
// only growth beyond the earlier peak.
uint64_t peakResidentBytes() { return statusField("VmHWM:"); }

}  // namespace nokari::bench
