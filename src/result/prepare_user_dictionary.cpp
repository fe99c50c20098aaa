// prepare_user_dictionary.cpp - the user templates in blocks of eight.
#include "result/prepare_user_dictionary.h"

#include <cstddef>
#include <cstring>

#include "core/engine_state.h"
#include "result/squared_distance_rows.h"

namespace nokari {

void prepareUserDictionary(EngineState& state) {
    state.userMeansBlocked = false;
    const int32_t count = state.userCount;
    const int32_t dim = state.featureDim;
    if (state.userMeans == nullptr || count <= 0 || dim <= 0 || dim > kFeatureDim) return;
    // Block b covers rows 8b .. 8b + 7, the same values the eight rows
    // fill, so each block is rewritten from a copy of its rows.
    int16_t rows[kRowBlock * kFeatureDim];
    for (int32_t b = 0; b < count / kRowBlock; ++b) {
        int16_t* block = state.userMeans + static_cast<std::size_t>(b) * kRowBlock * static_cast<std::size_t>(dim);
        std::memcpy(rows, block, sizeof rows[0] * kRowBlock * static_cast<std::size_t>(dim));
        for (int32_t v = 0; v < dim; ++v) {
            for (int32_t j = 0; j < kRowBlock; ++j) block[kRowBlock * v + j] = rows[dim * j + v];
        }
    }
    state.userMeansBlocked = true;
}

}  // namespace nokari
