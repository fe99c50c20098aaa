// bench_main.cpp - nokari_bench: end-to-end, per-stage and load benchmarks.
//
// Every benchmark times one call per iteration with the steady clock (the
// setup it needs, such as restoring a list the stage rewrites, stays out of
// the timed part) and cycles through the rendered characters of its set.
// Besides the mean that Google Benchmark reports, each one reports
// `median_us`, the median of its single calls, and the end-to-end ones
// `heap_bytes` and `heap_calls` per recognition. Kernel variants are
// compared in the same run: names end in /scalar, /sse2 or /avx2.
//
//   nokari_bench [--benchmark_filter=REGEX] [other Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "classify/candidate_list.h"
#include "classify/mqdf.h"
#include "classify/prepare_classification.h"
#include "core/engine_ops.h"
#include "core/engine_state.h"
#include "engine/kernel_tables.h"
#include "features/direction_feature.h"
#include "features/direction_planes.h"
#include "features/feature_transform.h"
#include "image/capture_char_image.h"
#include "image/normalise_char_image.h"
#include "image/smooth_bitmap.h"
#include "image/trim_char_box.h"
#include "result/assemble_result.h"
#include "result/second_dictionary.h"
#include "result/user_dictionary.h"

namespace nokari::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxTimings = 1 << 20;

// Collects the single-call times of one benchmark run.
class Timings {
public:
    explicit Timings(benchmark::State& state) : state_(state) { times_.reserve(4096); }
    template <class Run>
    void time(Run run) {
        const Clock::time_point start = Clock::now();
        run();
        const Clock::time_point end = Clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state_.SetIterationTime(seconds);
        if (times_.size() < kMaxTimings) times_.push_back(seconds * 1e6);
    }
    ~Timings() {
        if (times_.empty()) return;
        std::nth_element(times_.begin(), times_.begin() + times_.size() / 2, times_.end());
        state_.counters["median_us"] = times_[times_.size() / 2];
    }

private:
    benchmark::State& state_;
    std::vector<double> times_;
};

const KernelVariant kVariants[] = {KernelVariant::scalar, KernelVariant::sse2, KernelVariant::avx2};

// Installs `variant` into the loaded engine's table for the scope, with
// the float copies of the means that a load with its table makes.
class VariantScope {
public:
    explicit VariantScope(KernelVariant variant) {
        installKernelVariant(engineOps, variant);
        prepareFor(engineOps.kernels);
    }
    ~VariantScope() {
        installKernelVariant(engineOps, chosenKernelVariant());
        prepareFor(engineOps.kernels);
    }

private:
    static void prepareFor(const KernelTable* table) {
        engineState.clusterFloatsFilled = false;
        if (table->floatClusterMeans) fillClusterFloats(engineState);
    }
};

// ---- end to end ----

void recognise(benchmark::State& state, int32_t engineType, Shape shape, int size, bool withUser,
               KernelVariant variant) {
    const std::vector<Sample>& set = samples(shape, size, engineType);
    ensureLoaded(engineType, withUser);
    VariantScope scope(variant);
    RecogResult result;
    std::size_t i = 0;
    resetHeapCounts();
    {
        Timings timings(state);
        for (auto _ : state) {
            const CharImageRequest& request = set[i++ % set.size()].page.request;
            timings.time([&] { benchmark::DoNotOptimize(RecogJapaneseChar(&request, &result)); });
        }
    }
    const HeapCounts heap = heapCounts();
    const double calls = static_cast<double>(state.iterations());
    state.counters["heap_bytes"] = static_cast<double>(heap.bytes) / calls;
    state.counters["heap_calls"] = static_cast<double>(heap.calls) / calls;
    state.counters["characters"] = static_cast<double>(set.size());
}

// ---- per stage ----

// Everything a stage needs of one character, computed once through the
// stages before it.
struct Prepared {
    const CharImageRequest* request = nullptr;
    std::vector<uint8_t> captured;  // WorkBitmap bytes right after capture
    WorkBitmap bitmap{};
    CharBox firstBox{};
    CharBox trimmed{};
    int32_t shapeClass = 0;
    uint8_t image[kNormPixels] = {};
    NormBox normBox{};
    int32_t feature[kFeatureValues] = {};
    alignas(32) float transformed[kFeatureValues] = {};
    std::vector<float> featureVector;
    std::vector<Candidate> coarse;      // after coarseClassify
    int32_t coarseCount = 0;
    std::vector<Candidate> classified;  // after classifyCharacter
    int32_t classifiedCount = 0;
    std::vector<Candidate> assembled;   // as the second dictionary reads it
};

constexpr int kListCopy = 24;  // list entries a stage can touch, marker included

std::vector<Candidate> copyList(const EngineState& s) {
    return std::vector<Candidate>(s.candidates, s.candidates + kListCopy);
}

void restoreList(EngineState& s, const std::vector<Candidate>& list, int32_t count) {
    std::memcpy(s.candidates, list.data(), list.size() * sizeof(Candidate));
    s.candidateCount = count;
}

// The stage inputs of the 48 px normal characters with the type-9 engine
// and the user dictionary loaded (so every stage has its data).
std::vector<Prepared>& prepared() {
    static std::vector<Prepared> all = [] {
        const std::vector<Sample>& set = samples(Shape::normal, 48, 9);
        ensureLoaded(9, true);
        EngineState& s = engineState;
        std::vector<Prepared> list(set.size());
        for (std::size_t i = 0; i < set.size(); ++i) {
            Prepared& p = list[i];
            const CharImageRequest& request = set[i].page.request;
            p.request = &request;
            int32_t side = std::max(request.extentA, request.extentB) + 1;
            p.bitmap.side = side;
            p.bitmap.stride = (side + 7) / 8;
            p.captured.assign(static_cast<std::size_t>(side) * p.bitmap.stride, 0);
            p.bitmap.bits = p.captured.data();
            p.firstBox = captureCharImage(request, p.bitmap);
            p.shapeClass = trimCharBox(p.bitmap, p.firstBox, p.trimmed);
            std::vector<uint8_t> work = p.captured;
            WorkBitmap bitmap{work.data(), p.bitmap.side, p.bitmap.stride};
            normaliseCharImage(bitmap, p.firstBox, p.normBox, p.image);
            extractDirectionFeature(p.image, p.normBox, p.feature);
            transformDirectionFeature(p.feature, p.transformed);
            s.recognitionFlags = request.flags;
            s.shapeClass = p.shapeClass;
            engineOps.projectFeatures(s.projectionMatrix, p.transformed, s.featureVector, s.featureDim);
            p.featureVector.assign(s.featureVector, s.featureVector + s.featureDim);
            engineOps.coarseClassify(s);
            p.coarse = copyList(s);
            p.coarseCount = s.candidateCount;
            classifyCharacter(s, p.transformed);
            p.classified = copyList(s);
            p.classifiedCount = s.candidateCount;
            RecogResult result;
            assembleResult(s, result);
            p.assembled = copyList(s);
        }
        return list;
    }();
    return all;
}

// Puts character `p` into the engine state as the stages after the
// projection expect it.
void enterCharacter(const Prepared& p) {
    EngineState& s = engineState;
    s.shapeClass = p.shapeClass;
    s.recognitionFlags = 0;
    std::memcpy(s.featureVector, p.featureVector.data(), p.featureVector.size() * sizeof(float));
}

// Runs `body(p)` timed for each character in turn after `setup(p)` untimed.
void stage(benchmark::State& state, const std::function<void(Prepared&)>& setup,
           const std::function<void(Prepared&)>& body) {
    std::vector<Prepared>& all = prepared();
    std::size_t i = 0;
    Timings timings(state);
    for (auto _ : state) {
        Prepared& p = all[i++ % all.size()];
        setup(p);
        timings.time([&] { body(p); });
    }
    state.counters["characters"] = static_cast<double>(all.size());
}

void noSetup(Prepared&) {}

// Scratch bitmap the image stages rewrite.
std::vector<uint8_t> scratch;

void registerStages() {
    using benchmark::RegisterBenchmark;
    auto addIn = [](KernelVariant variant, const std::string& name, std::function<void(Prepared&)> setup,
                    std::function<void(Prepared&)> body) {
        RegisterBenchmark(name.c_str(), [variant, setup, body](benchmark::State& st) {
            ensureLoaded(9, true);
            prepared();
            VariantScope scope(variant);
            stage(st, setup, body);
        })->UseManualTime();
    };
    auto add = [addIn](const std::string& name, std::function<void(Prepared&)> setup,
                       std::function<void(Prepared&)> body) {
        addIn(chosenKernelVariant(), name, setup, body);
    };
    auto freshBitmap = [](Prepared& p) { scratch.assign(p.captured.size(), 0); };
    auto capturedBitmap = [](Prepared& p) { scratch = p.captured; };
    add("stage/capture_trim", freshBitmap, [](Prepared& p) {
        // The zero fill of the bitmap is part of the capture, as in the call.
        WorkBitmap bitmap{scratch.data(), p.bitmap.side, p.bitmap.stride};
        std::memset(bitmap.bits, 0, scratch.size());
        const CharBox first = captureCharImage(*p.request, bitmap);
        CharBox trimmed;
        benchmark::DoNotOptimize(trimCharBox(bitmap, first, trimmed));
    });
    add("stage/smoothing", capturedBitmap, [](Prepared& p) {
        WorkBitmap bitmap{scratch.data(), p.bitmap.side, p.bitmap.stride};
        smoothBitmap(bitmap, p.trimmed);
        benchmark::ClobberMemory();
    });
    add("stage/normalisation", capturedBitmap, [](Prepared& p) {
        // Trimming, smoothing, centroid and sampling, as the call runs them.
        WorkBitmap bitmap{scratch.data(), p.bitmap.side, p.bitmap.stride};
        NormBox box;
        benchmark::DoNotOptimize(normaliseCharImage(bitmap, p.firstBox, box, normImage));
    });
    // The planes and the pooling of the installed variant, as
    // extractDirectionFeature picks them.
    const auto installedInfo = [] {
        const int32_t installed = installedKernelVariant(engineOps);
        return kernelTable(installed < 0 ? KernelVariant::scalar : static_cast<KernelVariant>(installed));
    };
    const auto buildPlanes = [installedInfo](Prepared& p) {
        installedInfo().buildDirectionPlanes(p.image, p.normBox);
        benchmark::ClobberMemory();
    };
    add("stage/direction_planes", noSetup, buildPlanes);
    const auto poolPlanes = [installedInfo](Prepared&) {
        const auto pool = installedInfo().poolDirectionPlane;
        int32_t feature[kFeatureValues] = {};
        for (int k = 0; k < kDirectionCount; ++k) pool(directionPlanes[k], feature + 49 * k);
        benchmark::DoNotOptimize(feature);
    };
    const auto planesOf = [](Prepared& p) { buildDirectionPlanes(p.image, p.normBox); };
    add("stage/pooling", planesOf, poolPlanes);
    add("stage/transform", noSetup, [](Prepared& p) {
        alignas(32) float transformed[kFeatureValues];
        transformDirectionFeature(p.feature, transformed);
        benchmark::DoNotOptimize(transformed);
    });

    for (KernelVariant v : kVariants) {
        if (!kernelVariantSupported(v)) continue;
        const std::string suffix = std::string("/") + kernelTable(v).name;
        auto in = [](std::function<void(Prepared&)> body) { return body; };
        auto add = [addIn, v](const std::string& name, std::function<void(Prepared&)> setup,
                              std::function<void(Prepared&)> body) { addIn(v, name, setup, body); };
        add("stage/direction_planes" + suffix, noSetup, buildPlanes);
        add("stage/pooling" + suffix, planesOf, poolPlanes);
        add("stage/projection" + suffix, noSetup, in([](Prepared& p) {
                EngineState& s = engineState;
                engineOps.projectFeatures(s.projectionMatrix, p.transformed, s.featureVector, s.featureDim);
            }));
        add("stage/coarse" + suffix, enterCharacter, in([](Prepared&) { engineOps.coarseClassify(engineState); }));
        add("stage/mqdf" + suffix, enterCharacter, in([](Prepared& p) {
                // Every coarse candidate of the character, as classifyCharacter
                // rescores them.
                EngineState& s = engineState;
                float total = 0.0f;
                for (int i = 0; i < p.coarseCount; ++i) {
                    total += engineOps.mqdfDistance(s, s.featureVector, p.coarse[i], p.coarse[i].classIndex);
                }
                benchmark::DoNotOptimize(total);
            }));
        add("stage/classify" + suffix, noSetup,
            in([](Prepared& p) { classifyCharacter(engineState, p.transformed); }));
        add("stage/second_dictionary" + suffix,
            [](Prepared& p) {
                enterCharacter(p);
                restoreList(engineState, p.assembled, p.classifiedCount);
            },
            in([](Prepared&) {
                RecogResult result;
                benchmark::DoNotOptimize(refineWithSecondDictionary(engineState, result));
            }));
        add("stage/user_dictionary" + suffix,
            [](Prepared& p) {
                enterCharacter(p);
                restoreList(engineState, p.classified, p.classifiedCount);
                // The list as assembly hands it over: codes instead of indices.
                EngineState& s = engineState;
                for (int i = 0; i < 9 && s.candidates[i].classIndex != kEndMarker; ++i) {
                    s.candidates[i].classIndex = s.classCodes[s.candidates[i].classIndex];
                }
            },
            in([](Prepared&) { benchmark::DoNotOptimize(matchUserDictionary(engineState)); }));
    }

    // Assembly alone: records of type 3 without user entries.
    RegisterBenchmark("stage/assembly", [](benchmark::State& st) {
        prepared();
        ensureLoaded(3, false);
        std::vector<Prepared>& all = prepared();
        std::size_t i = 0;
        RecogResult result;
        Timings timings(st);
        for (auto _ : st) {
            Prepared& p = all[i++ % all.size()];
            enterCharacter(p);
            restoreList(engineState, p.classified, p.classifiedCount);
            timings.time([&] { benchmark::DoNotOptimize(assembleResult(engineState, result)); });
        }
    })->UseManualTime();
}

// ---- load ----

void load(benchmark::State& state, int32_t engineType, bool withUser) {
    unload();
    setenv("NOKARI_DATA_DIR", dataFolder(withUser).c_str(), 1);
    LibraryDescriptor descriptor{0, engineType};
    // One load first, so the file cache is warm.
    LoadJapaneseLibrary(&descriptor);
    FreeJapaneseLibrary(&descriptor);
    resetHeapCounts();
    {
        Timings timings(state);
        for (auto _ : state) {
            timings.time([&] { benchmark::DoNotOptimize(LoadJapaneseLibrary(&descriptor)); });
            FreeJapaneseLibrary(&descriptor);
        }
    }
    state.counters["heap_bytes"] = static_cast<double>(heapCounts().bytes) / static_cast<double>(state.iterations());
}

void registerAll() {
    using benchmark::RegisterBenchmark;
    const Shape shapes[] = {Shape::normal, Shape::wide, Shape::tall};
    const KernelVariant best = chosenKernelVariant();
    for (int32_t type : {3, 9}) {
        for (Shape shape : shapes) {
            for (int size : {24, 32, 48, 64, 96}) {
                for (bool user : {false, true}) {
                    for (KernelVariant v : kVariants) {
                        if (!kernelVariantSupported(v)) continue;
                        // Every variant at 48 px; the other sizes with the one a load picks.
                        if (size != 48 && v != best) continue;
                        const std::string name = "e2e/type:" + std::to_string(type) + "/" + shapeName(shape) + "/" +
                                                 std::to_string(size) + "px/user:" + (user ? "1024" : "0") + "/" +
                                                 kernelTable(v).name;
                        RegisterBenchmark(name.c_str(), [=](benchmark::State& st) {
                            recognise(st, type, shape, size, user, v);
                        })->UseManualTime();
                    }
                }
            }
        }
    }
    registerStages();
    RegisterBenchmark("load/type:3", [](benchmark::State& st) { load(st, 3, false); })->UseManualTime()->Unit(benchmark::kMillisecond);
    RegisterBenchmark("load/type:9", [](benchmark::State& st) { load(st, 9, false); })->UseManualTime()->Unit(benchmark::kMillisecond);
    RegisterBenchmark("load/type:9/user:1024", [](benchmark::State& st) { load(st, 9, true); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace
}  // namespace nokari::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    nokari::bench::registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    nokari::bench::unload();
    return 0;
}
