// bench_inputs.h - what the benchmarks feed the engine.
//
// Characters are rendered with FreeType from the IPA Gothic and IPA Mincho
// fonts (the trainer's renderer) at a given em size, packed into 1-bit pages
// with a margin and wrapped in a request. The engine loads the shipped
// dictionaries from a temporary data folder that links the files of data/,
// optionally with a generated "jpuser.dat" of 1024 entries. Every malloc of
// the process is counted (the benchmark links with --wrap), so a benchmark
// can report the bytes the engine allocates per recognition.
#ifndef NOKARI_BENCH_BENCH_INPUTS_H
#define NOKARI_BENCH_BENCH_INPUTS_H

#include <cstdint>
#include <string>
#include <vector>

#include "nokari.h"
#include "sample_features.h"

namespace nokari::bench {

enum class Shape { normal, wide, tall };

const char* shapeName(Shape shape);

// One rendered character and the request for it.
struct Sample {
    char32_t code = 0;
    trainer::PageSample page;
    int32_t shapeClass = -1;  // what the engine's trimming said
};

// Characters of `shape` rendered at `pixelSize` from both fonts; each sample's
// request has engine type `engineType`. Built once per argument set and kept.
const std::vector<Sample>& samples(Shape shape, int pixelSize, int32_t engineType);

// Loads the engine (type 3 or 9) from the temporary data folder, with or
// without the 1024-entry user dictionary; aborts with a message on failure.
// Keeps it loaded across calls with the same arguments.
void ensureLoaded(int32_t engineType, bool withUser);
void unload();

// The folder the engine reads, with or without "jpuser.dat".
const std::string& dataFolder(bool withUser);

// Heap use counted by the malloc wrappers since the last reset.
struct HeapCounts {
    uint64_t calls = 0;
    uint64_t bytes = 0;
};
void resetHeapCounts();
HeapCounts heapCounts();

// Resident set size of the process now and at its peak, in bytes (Linux).
uint64_t residentBytes();
uint64_t peakResidentBytes();

}  // namespace nokari::bench

#endif
