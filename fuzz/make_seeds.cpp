// make_seeds.cpp - writes the seed corpora of the fuzz targets.
//
// Usage: nokari_fuzz_seeds FOLDER (normally fuzz/corpus); writes
// FOLDER/loader, FOLDER/recognise and FOLDER/user_dictionary. The seeds are
// the fixture cases in each target's input format: whole and damaged data
// files, the fixed characters and the boundary boxes, user dictionaries of
// the interesting sizes.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "harness/harness.h"

using namespace nokari_fuzz;

namespace {

using Bytes = std::vector<uint8_t>;

void put8(Bytes& b, uint8_t v) { b.push_back(v); }
// Writes the low byte first, the order in which ByteReader reads its fields: 0xE000 becomes 00 E0.
void put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, static_cast<uint16_t>(v));
    put16(b, static_cast<uint16_t>(v >> 16));
}

// Creates only the last component of `folder`, so the parent has to exist already; main makes it
// first. The result of mkdir is not checked because from the second seed on the folder is already
// there. A folder that could not be created shows up when fopen fails, and fail() aborts instead
// of returning.
void save(const std::string& folder, const std::string& name, const Bytes& bytes) {
    mkdir(folder.c_str(), 0755);
    const std::string path = folder + "/" + name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
        fail("cannot write %s", path.c_str());
    }
    std::fclose(out);
}

// ---- loader: six descriptions and a footer.
struct LoaderCase {
    // Length of each fixture file (kind 2); -1 = absent; -2 = raw bytes below.
    long length[kFileCount];
    // Read only where the file's length is -2; otherwise it may stay empty.
    Bytes raw[kFileCount];
};

// Each description starts with a kind byte that tells what follows: 0 nothing, 1 a 16-bit length
// and the bytes themselves, 2 just a 32-bit length. Kind 2 keeps a seed small although the file it
// stands for may be megabytes. The four footer bytes come last, so they can be taken off the back
// however long the descriptions are.
Bytes loaderInput(const LoaderCase& c, bool mode9, uint16_t failAt, uint8_t glyph, bool overLoaded = false) {
    Bytes b;
    for (int f = 0; f < kFileCount; ++f) {
        if (c.length[f] == -1) {
            put8(b, 0);
        } else if (c.length[f] == -2) {
            put8(b, 1);
            // The length field has 16 bits, so a raw file must stay below 65536 bytes; the largest
            // one used here is 2048.
            put16(b, static_cast<uint16_t>(c.raw[f].size()));
            b.insert(b.end(), c.raw[f].begin(), c.raw[f].end());
        } else {
            put8(b, 2);
            put32(b, static_cast<uint32_t>(c.length[f]));
        }
    }
    // Bit 0 selects mode 9 and bit 2 asks for the load over an already loaded engine.
    put8(b, static_cast<uint8_t>((mode9 ? 1 : 0) | (overLoaded ? 4 : 0)));
    put16(b, failAt);
    put8(b, glyph);
    return b;
}

// All cases but the last start as a copy of `full` and change a single file, so each seed
// exercises one kind of damage while the other five files stay whole.
void loaderSeeds(const std::string& folder) {
    // The user file is sized for five entries: 2048 bytes of codes plus 5 * 192 bytes of
    // templates, 3008 in all.
    const long whole[kFileCount] = {long(kCodeBothBytes), long(kTreeBytes), long(kPrintBytes),
                                    long(kSerhtBytes), long(kPrint2Bytes), long(kUserCodeBytes + 5 * kTemplateBytes)};
    LoaderCase full;
    for (int f = 0; f < kFileCount; ++f) full.length[f] = whole[f];
    save(folder, "whole-mode3", loaderInput(full, false, 0, 0));
    save(folder, "whole-mode9", loaderInput(full, true, 0, 1));
    save(folder, "whole-mode9-alloc3", loaderInput(full, true, 3, 2));
    save(folder, "whole-mode9-alloc9", loaderInput(full, true, 9, 2));
    save(folder, "whole-mode3-alloc10", loaderInput(full, false, 10, 3));
    save(folder, "whole-mode3-over-mode9", loaderInput(full, false, 0, 1, true));
    save(folder, "whole-mode9-over-mode3-alloc8", loaderInput(full, true, 8, 1, true));

    LoaderCase noUser = full;
    noUser.length[kUserFile] = -1;
    save(folder, "no-user-mode9", loaderInput(noUser, true, 0, 4));

    LoaderCase codeShort = full;
    // Keeps the first 6536 bytes and drops the second block of 3394 codes. Both modes get this
    // file because the bytes a load needs depend on the engine type.
    codeShort.length[kCodeFile] = long(kCodeBaseBytes);
    save(folder, "code-base-only-mode3", loaderInput(codeShort, false, 0, 0));
    save(folder, "code-base-only-mode9", loaderInput(codeShort, true, 0, 0));

    LoaderCase treeMissing = full;
    treeMissing.length[kTreeFile] = -1;
    save(folder, "tree-missing", loaderInput(treeMissing, false, 0, 0));

    LoaderCase printShort = full;
    printShort.length[kPrintFile] = long(kPrintBytes) - 1;
    save(folder, "print-one-short", loaderInput(printShort, false, 0, 0));
    save(folder, "print-one-short-over-mode9", loaderInput(printShort, false, 0, 0, true));
    // 150528 + 627456 + 6274560 = 7052544, so the first three blocks are complete and the last
    // 274512 + 4 bytes are gone. The number has to follow any change of the layout behind
    // kPrintBytes.
    printShort.length[kPrintFile] = 7052544;  // cut at the weights
    save(folder, "print-cut-at-weights", loaderInput(printShort, true, 0, 0));

    LoaderCase serhtMissing = full;
    serhtMissing.length[kSerhtFile] = -1;
    save(folder, "serht-missing", loaderInput(serhtMissing, true, 0, 0));

    LoaderCase print2Missing = full;
    // Mode 3 has no required size for this file while mode 9 does, hence one seed for each.
    print2Missing.length[kPrint2File] = -1;
    save(folder, "print2-missing-mode3", loaderInput(print2Missing, false, 0, 0));
    save(folder, "print2-missing-mode9", loaderInput(print2Missing, true, 0, 0));

    LoaderCase userEmpty = full;
    userEmpty.length[kUserFile] = -2;
    // The first code is already the end code 0xFFFF, but the file is far shorter than the
    // 2048-byte code table.
    userEmpty.raw[kUserFile] = Bytes{0xFF, 0xFF};
    save(folder, "user-first-code-end-short", loaderInput(userEmpty, false, 0, 0));
    userEmpty.raw[kUserFile] = Bytes(kUserCodeBytes, 0xFF);
    save(folder, "user-no-entries", loaderInput(userEmpty, true, 0, 0));
    // Every code reads 0x3030, so no end code stops the count before 1024. Those entries would
    // need 1024 * 192 = 196608 template bytes, and none follow.
    userEmpty.raw[kUserFile] = Bytes(kUserCodeBytes, 0x30);
    save(folder, "user-1024-codes-no-templates", loaderInput(userEmpty, true, 0, 0));

    LoaderCase userShort = full;
    userShort.length[kUserFile] = long(kUserCodeBytes + 5 * kTemplateBytes) - 1;
    save(folder, "user-five-one-short", loaderInput(userShort, false, 0, 0));

    LoaderCase raw;
    for (int f = 0; f < kFileCount; ++f) {
        raw.length[f] = -2;
        raw.raw[f] = Bytes(16, static_cast<uint8_t>(f));
    }
    save(folder, "all-raw-short", loaderInput(raw, true, 0, 0));
}

// ---- recognise: selector, flags, widths, six i16/u16 fields, pixels, footer.
Bytes requestInput(uint8_t selector, uint8_t flags, const CharImageRequest& r, const Bytes& pixels,
                   uint8_t failAt) {
    Bytes b;
    // Extents of 1023 or more need the raw form (widths bits 4 and 5).
    const bool rawA = r.extentA + 1 >= 1024;
    const bool rawB = r.extentB + 1 >= 1024;
    put8(b, selector);
    put8(b, flags);
    put8(b, static_cast<uint8_t>((rawA ? 16 : 0) | (rawB ? 32 : 0)));
    // The box fields keep only their low 16 bits, so callers must pass coordinates that fit.
    put16(b, static_cast<uint16_t>(r.top));
    put16(b, static_cast<uint16_t>(r.bottom));
    put16(b, static_cast<uint16_t>(r.left));
    put16(b, static_cast<uint16_t>(r.right));
    // The short form stores the extent plus one, which lets -1 travel as 0. An extent of 1022
    // gives 1023 and stays short; 4000 gives 4001, sets widths bit 4 and is written unchanged in
    // 32 bits. The test here must agree with the widths byte, or every later field would be read
    // at the wrong offset.
    if (rawA) put32(b, static_cast<uint32_t>(r.extentA)); else put16(b, static_cast<uint16_t>(r.extentA + 1));
    if (rawB) put32(b, static_cast<uint32_t>(r.extentB)); else put16(b, static_cast<uint16_t>(r.extentB + 1));
    b.insert(b.end(), pixels.begin(), pixels.end());
    put8(b, failAt);
    put8(b, 0);
    return b;
}

void recogniseSeeds(const std::string& folder) {
    for (int g = 0; g < glyphCount(); ++g) {
        CharImageRequest r;
        // The remainder keeps the shift within the 0..7 that glyphPage accepts and spreads the
        // characters over different bit positions.
        const Bytes pixels = glyphPage(g, g % 8, &r);
        save(folder, "glyph" + std::to_string(g) + "-type3", requestInput(0, 0, r, pixels, 0));
        save(folder, "glyph" + std::to_string(g) + "-type9-vertical", requestInput(1, 1, r, pixels, 0));
        // Allocation failures: the working bitmap, then later per-call blocks.
        for (uint8_t n = 1; n <= 3; ++n) {
            save(folder, "glyph" + std::to_string(g) + "-alloc" + std::to_string(n), requestInput(1, 0, r, pixels, n));
        }
    }
    CharImageRequest r;
    Bytes pixels = glyphPage(1, 0, &r);
    // The box fills the whole side of the working bitmap.
    CharImageRequest tight = r;
    // An extent is one less than the number of pixels it allows: a box from column 5 to 25 is 20
    // wide and gets 19.
    tight.extentA = tight.right - tight.left - 1;
    tight.extentB = tight.bottom - tight.top - 1;
    save(folder, "box-fills-side", requestInput(0, 0, tight, pixels, 0));
    // One box larger than the extents allow, flags with bit 1, a foreign type.
    CharImageRequest tooBig = tight;
    // One less than the tight extent, so the box is one column wider than extentA allows.
    tooBig.extentA = tooBig.extentB = tight.extentA - 1;
    save(folder, "box-too-large", requestInput(0, 0, tooBig, pixels, 0));
    save(folder, "flags-reserved-bit", requestInput(0, 2, r, pixels, 0));
    // The selector is 23: the low two bits are 3 and the type 5 sits above them.
    save(folder, "engine-type-5", requestInput(3 | (5 << 2), 0, r, pixels, 0));
    // 0xFD sets every bit except bit 1, the one the reserved-bit seed covers.
    save(folder, "flags-high-bits", requestInput(0, 0xFD, r, pixels, 0));
    // Degenerate boxes and extents.
    CharImageRequest line = r;
    line.right = line.left + 1;
    save(folder, "one-column", requestInput(0, 0, line, pixels, 0));
    CharImageRequest none = r;
    // Both extents are stored as 0, and the box has neither rows nor columns, so no pixels are
    // passed.
    none.extentA = none.extentB = -1;
    none.bottom = none.top;
    none.right = none.left;
    save(folder, "extents-minus-one", requestInput(0, 0, none, Bytes(), 0));
    // The box keeps its normal size; only the missing ink calls for the empty result.
    save(folder, "ink-free", requestInput(1, 0, r, Bytes(pixels.size(), 0), 0));
    // A large side (the target skips sides above 4096), a small box in its corner.
    CharImageRequest large = r;
    large.extentA = 4000;
    save(folder, "large-side", requestInput(0, 0, large, pixels, 0));
    save(folder, "all-ink", requestInput(1, 0, r, Bytes(pixels.size(), 0xFF), 0));
}

// ---- user dictionary: the file, then a 3-byte footer.
Bytes userInput(const Bytes& file, uint8_t flags, uint8_t loadFail, uint8_t recogFail) {
    Bytes b = file;
    put8(b, flags);
    put8(b, loadFail);
    put8(b, recogFail);
    return b;
}

void userSeeds(const std::string& folder) {
    // Templates from the synthetic dictionary, so the seeds do not change
    // whenever the shipped dictionaries are retrained.
    const DataSet synthetic = syntheticDictionary(1);
    const Bytes& print = synthetic.files[kPrintFile];
    const Bytes five = userDictionaryFromMeans(print, 5, 0xE000, 5);
    save(folder, "five-mode3", userInput(five, 0, 0, 0));
    save(folder, "five-mode9", userInput(five, 1, 0, 0));
    save(folder, "five-mode9-load-alloc-last", userInput(five, 1, 11, 0));
    save(folder, "five-mode9-recog-alloc2", userInput(five, 1, 0, 2));
    // The first five templates become the fixed characters' features.
    save(folder, "five-glyph-templates-mode3", userInput(five, 8, 0, 0));
    save(folder, "five-glyph-templates-mode9", userInput(five, 9, 0, 0));
    save(folder, "five-glyph-templates-mode9-recog-alloc2", userInput(five, 9, 0, 2));
    save(folder, "five-glyph-templates-mode9-recog-alloc3", userInput(five, 9, 0, 3));
    // Drops the last byte of the fifth template, while the code table still announces five
    // entries.
    Bytes fiveShort(five.begin(), five.end() - 1);
    save(folder, "five-one-short", userInput(fiveShort, 0, 0, 0));
    Bytes fiveLong = five;
    fiveLong.insert(fiveLong.end(), 100, 0x11);
    save(folder, "five-trailing-bytes", userInput(fiveLong, 1, 0, 0));
    save(folder, "one", userInput(userDictionaryFromMeans(print, 1, 0x3042, 1), 0, 0, 0));
    save(folder, "none", userInput(Bytes(kUserCodeBytes, 0xFF), 1, 0, 0));
    save(folder, "codes-only-short", userInput(Bytes(kUserCodeBytes - 1, 0xFF), 0, 0, 0));
    // All 1024 code slots are taken, 0x4E00 to 0x51FF, which leaves no slot for an end code.
    save(folder, "full-1024", userInput(userDictionaryFromMeans(print, 1024, 0x4E00, 9), 1, 0, 0));
    save(folder, "no-end-no-templates", userInput(Bytes(kUserCodeBytes, 0x41), 0, 0, 0));
    save(folder, "absent", userInput(Bytes(), 2, 0, 0));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    // Must come before the seed functions, since save() cannot create a folder inside a missing
    // one.
    mkdir(folder.c_str(), 0755);
    loaderSeeds(folder + "/loader");
    recogniseSeeds(folder + "/recognise");
    userSeeds(folder + "/user_dictionary");
    return 0;
}
