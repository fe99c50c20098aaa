// lm_bench.cpp - nokari_bench_lm: the language model's load time and
// lookups, and the line search over a line of 40 cells.
//
//   nokari_bench_lm [--benchmark_filter=...]
// Reads data/nokari-lm.bin of the source tree.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "engine_calibration.h"
#include "line_search.h"

namespace {

const std::string kModelPath = std::string(NOKARI_BENCH_DATA_DIR) + "/" + nokari::lm::kModelFileName;

const nokari::lm::LanguageModel& model() {
    static const nokari::lm::LanguageModel m = [] {
        nokari::lm::LanguageModel lm;
        std::string error;
        if (!lm.load(kModelPath, &error)) throw std::runtime_error(error);
        return lm;
    }();
    return m;
}

// A 40-character line of running text, each cell with the right character
// and nine others at falling engine scores.
std::vector<nokari::search::Cell> benchLine() {
    const std::u32string text = U"パッケージをインストールするには、次のコマンドを実行してください。設定ファイルは自動で作成";
    const std::u32string others = U"口力二工夕卜八一ロカ";
    std::vector<nokari::search::Cell> cells;
    for (size_t i = 0; i < 40; ++i) {
        nokari::search::Cell c{static_cast<int>(i), static_cast<int>(i) + 1, 0, {}};
        c.candidates.push_back({text[i], nokari::search::engineLogLikelihood(30, 0), 0});
        for (int k = 0; k < 9; ++k) {
            c.candidates.push_back({others[(i + k) % others.size()], nokari::search::engineLogLikelihood(40 + 10 * k, 10 + 10 * k), 0});
        }
        cells.push_back(std::move(c));
    }
    return cells;
}

void BM_LoadModel(benchmark::State& state) {
    for (auto _ : state) {
        nokari::lm::LanguageModel lm;
        std::string error;
        if (!lm.load(kModelPath, &error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(lm.bytes());
    }
}
BENCHMARK(BM_LoadModel)->Unit(benchmark::kMillisecond);

void BM_LogProb(benchmark::State& state) {
    const nokari::lm::LanguageModel& lm = model();
    nokari::lm::LanguageModel::Context c;
    for (char32_t ch : std::u32string(U"インスト")) c = lm.extend(c, ch);
    for (auto _ : state) benchmark::DoNotOptimize(lm.logProb(c, U'ー'));
}
BENCHMARK(BM_LogProb);

void BM_LineSearch(benchmark::State& state) {
    const nokari::lm::ContextModel context(&model(), nullptr);
    const std::vector<nokari::search::Cell> cells = benchLine();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            nokari::search::bestPath(cells, 41, &context, nokari::search::Weights{}, static_cast<size_t>(state.range(0))));
    }
    state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_LineSearch)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
