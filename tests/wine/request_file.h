// request_file.h - the case file shared by the native reference run and the
// 32-bit host under Wine, and the result file both of them write.
//
// Case file: "NKRQ0001", uint32 case count, then per case a fixed header of
// little-endian int32 fields (see CaseHeader) followed by the page bitmap,
// pageHeight rows of rowBytes bytes. Cases are grouped by loadType: a runner
// loads the engine with that type whenever it changes (free, then load).
//
// Result file: per case the int32 status then the 242 bytes of the result
// record. Before each call the record is filled with a pattern that depends
// only on the case index, so bytes the engine leaves alone compare too.
//
// Header-only, plain C++17 with stdio, compiled both natively (64-bit) and by
// the 32-bit cross compiler: nothing here depends on the pointer width.
#ifndef NOKARI_TESTS_WINE_REQUEST_FILE_H
#define NOKARI_TESTS_WINE_REQUEST_FILE_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "nokari.h"

namespace wine_cases {

constexpr char kMagic[8] = {'N', 'K', 'R', 'Q', '0', '0', '0', '1'};
constexpr std::size_t kResultRecordBytes = 4 + sizeof(RecogResult);

struct CaseHeader {
    int32_t loadType;    // engine type given to LoadJapaneseLibrary
    int32_t engineType;  // engine type inside the request
    int32_t flags;       // request flags byte
    int32_t code;        // character the case was rendered from (0: none)
    int32_t top, bottom, left, right, extentA, extentB;
    int32_t rowBytes, pageHeight;
};

struct Case {
    CaseHeader header;
    std::vector<uint8_t> page;  // pageHeight x rowBytes
};

inline void putInt(std::vector<uint8_t>& out, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

inline int32_t getInt(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) |
                                (static_cast<uint32_t>(p[3]) << 24));
}

inline bool readWholeFile(const char* path, std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    bytes.clear();
    uint8_t buffer[1 << 16];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

inline bool writeWholeFile(const char* path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

inline bool writeCases(const char* path, const std::vector<Case>& cases) {
    std::vector<uint8_t> out(kMagic, kMagic + 8);
    putInt(out, static_cast<int32_t>(cases.size()));
    for (const Case& c : cases) {
        const int32_t* fields = &c.header.loadType;
        for (std::size_t i = 0; i < sizeof(CaseHeader) / 4; ++i) putInt(out, fields[i]);
        out.insert(out.end(), c.page.begin(), c.page.end());
    }
    return writeWholeFile(path, out);
}

// False on a missing, truncated or inconsistent file.
inline bool readCases(const char* path, std::vector<Case>& cases) {
    std::vector<uint8_t> in;
    if (!readWholeFile(path, in) || in.size() < 12 || std::memcmp(in.data(), kMagic, 8) != 0) return false;
    const int32_t count = getInt(&in[8]);
    std::size_t at = 12;
    cases.clear();
    for (int32_t n = 0; n < count; ++n) {
        Case c;
        if (in.size() - at < sizeof(CaseHeader)) return false;
        int32_t* fields = &c.header.loadType;
        for (std::size_t i = 0; i < sizeof(CaseHeader) / 4; ++i, at += 4) fields[i] = getInt(&in[at]);
        if (c.header.rowBytes < 0 || c.header.pageHeight < 0) return false;
        const std::size_t bytes = static_cast<std::size_t>(c.header.rowBytes) * c.header.pageHeight;
        if (in.size() - at < bytes) return false;
        c.page.assign(in.begin() + at, in.begin() + at + bytes);
        at += bytes;
        cases.push_back(std::move(c));
    }
    return at == in.size();
}

// The pattern a result record holds before case `index` is recognised.
inline void prefillResult(RecogResult& result, std::size_t index) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&result);
    for (std::size_t k = 0; k < sizeof(RecogResult); ++k) {
        bytes[k] = static_cast<uint8_t>(index * 131u + k * 7u + 0x5Au);
    }
}

// Runs every case through the three entry points given and appends the
// status and result record of each to `out`. Answers false (and prints why)
// when a load fails, since every later case would then be meaningless.
template <typename LoadFn, typename RecogFn, typename FreeFn>
bool runCases(const std::vector<Case>& cases, LoadFn load, RecogFn recog, FreeFn release,
              std::vector<uint8_t>& out) {
    int32_t loadedType = 0;
    LibraryDescriptor descriptor = {0, 0};
    std::vector<const uint8_t*> rows;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        if (c.header.loadType != loadedType) {
            if (loadedType != 0) release(&descriptor);
            descriptor.engineType = c.header.loadType;
            const int32_t status = load(&descriptor);
            if (status != NOKARI_OK) {
                std::fprintf(stderr, "load with engine type %d answered %d\n", c.header.loadType, status);
                return false;
            }
            loadedType = c.header.loadType;
        }
        rows.resize(static_cast<std::size_t>(c.header.pageHeight));
        for (int32_t y = 0; y < c.header.pageHeight; ++y) {
            rows[static_cast<std::size_t>(y)] = c.page.data() + static_cast<std::size_t>(y) * c.header.rowBytes;
        }
        CharImageRequest request;
        std::memset(&request, 0, sizeof request);
        request.engineType = c.header.engineType;
        request.flags = static_cast<uint8_t>(c.header.flags);
        request.rows = rows.data();
        request.top = c.header.top;
        request.bottom = c.header.bottom;
        request.left = c.header.left;
        request.right = c.header.right;
        request.extentA = c.header.extentA;
        request.extentB = c.header.extentB;
        RecogResult result;
        prefillResult(result, i);
        const int32_t status = recog(&request, &result);
        putInt(out, status);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&result);
        out.insert(out.end(), bytes, bytes + sizeof result);
    }
    if (loadedType != 0) release(&descriptor);
    return true;
}

}  // namespace wine_cases

#endif
