// memory_main.cpp - nokari_bench_memory: resident memory of a loaded engine
// and heap use per recognition, measured in a process of its own so that
// nothing else (fonts, the benchmark library) is counted.
//
//   nokari_bench_memory TYPE [DATA_DIR]    TYPE 3 or 9
//
// Prints one line of key=value pairs: the peak resident set before and
// after the load and after 1000 recognitions, the bytes and calls the load
// asked of the heap, and the heap bytes and calls per recognition. The
// characters are drawn boxes (a frame and crossing strokes), so no font is
// needed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_inputs.h"

namespace {

// A 48 x 48 character: a frame with a cross inside, shifted by `k` so
// consecutive recognitions differ.
struct Drawn {
    std::vector<uint8_t> bytes;
    std::vector<const uint8_t*> rows;
    CharImageRequest request{};
};

Drawn draw(int k, int32_t engineType) {
    const int side = 48, stride = 8;
    Drawn d;
    d.bytes.assign(static_cast<size_t>(side) * stride, 0);
    auto ink = [&](int x, int y) { d.bytes[static_cast<size_t>(y) * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); };
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool frame = x < 3 || y < 3 || x >= side - 3 || y >= side - 3;
            const bool cross = (x >= 20 + k % 7 && x < 23 + k % 7) || (y >= 14 + k % 11 && y < 17 + k % 11);
            if (frame || cross) ink(x, y);
        }
    }
    for (int y = 0; y < side; ++y) d.rows.push_back(d.bytes.data() + static_cast<size_t>(y) * stride);
    d.request.engineType = engineType;
    d.request.rows = d.rows.data();
    d.request.top = 0;
    d.request.bottom = side;
    d.request.left = 0;
    d.request.right = side;
    d.request.extentA = side;
    d.request.extentB = side;
    return d;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace nokari::bench;
    if (argc < 2) {
        std::fprintf(stderr, "usage: nokari_bench_memory TYPE [DATA_DIR]\n");
        return 2;
    }
    const int32_t type = std::atoi(argv[1]);
    setenv("NOKARI_DATA_DIR", argc > 2 ? argv[2] : NOKARI_BENCH_DATA_DIR, 1);
    std::vector<Drawn> characters;
    for (int k = 0; k < 16; ++k) characters.push_back(draw(k, type));

    const uint64_t before = peakResidentBytes();
    resetHeapCounts();
    LibraryDescriptor descriptor{0, type};
    const int32_t status = LoadJapaneseLibrary(&descriptor);
    if (status != 0) {
        std::fprintf(stderr, "nokari_bench_memory: load answered %d\n", status);
        return 1;
    }
    const HeapCounts loadHeap = heapCounts();
    const uint64_t loaded = peakResidentBytes();

    RecogResult result;
    constexpr int kCalls = 1000;
    resetHeapCounts();
    for (int i = 0; i < kCalls; ++i) RecogJapaneseChar(&characters[i % characters.size()].request, &result);
    const HeapCounts callHeap = heapCounts();
    const uint64_t after = peakResidentBytes();
    FreeJapaneseLibrary(&descriptor);

    std::printf("type=%d peak_rss_before_kib=%llu peak_rss_loaded_kib=%llu peak_rss_after_calls_kib=%llu "
                "engine_rss_kib=%llu load_heap_bytes=%llu load_heap_calls=%llu "
                "heap_bytes_per_call=%.1f heap_calls_per_call=%.2f\n",
                type, static_cast<unsigned long long>(before / 1024), static_cast<unsigned long long>(loaded / 1024),
                static_cast<unsigned long long>(after / 1024),
                static_cast<unsigned long long>((after - before) / 1024),
                static_cast<unsigned long long>(loadHeap.bytes), static_cast<unsigned long long>(loadHeap.calls),
                static_cast<double>(callHeap.bytes) / kCalls, static_cast<double>(callHeap.calls) / kCalls);
    return 0;
}
