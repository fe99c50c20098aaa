// connected_components.cpp - run extraction and union-find over runs.
#include "connected_components.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace nokari::page {
namespace {

int32_t findRoot(std::vector<int32_t>& parent, int32_t i) {
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

void join(std::vector<int32_t>& parent, int32_t a, int32_t b) {
    a = findRoot(parent, a);
    b = findRoot(parent, b);
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
}

}  // namespace

std::vector<Component> findComponents(const InkImage& ink) {
    std::vector<InkRun> runs;
    std::vector<size_t> rowStart(static_cast<size_t>(ink.height) + 1, 0);
    for (int32_t y = 0; y < ink.height; ++y) {
        rowStart[y] = runs.size();
        const uint8_t* row = ink.pixels.data() + static_cast<size_t>(y) * ink.width;
        int32_t x = 0;
        while (x < ink.width) {
            // Ground eight pixels at a time, then pixel by pixel.
            uint64_t eight = 1;
            while (x + 8 <= ink.width && (std::memcpy(&eight, row + x, 8), eight == 0)) x += 8;
            while (x < ink.width && row[x] == 0) ++x;
            if (x == ink.width) break;
            const int32_t begin = x;
            while (x < ink.width && row[x] != 0) ++x;
            runs.push_back(InkRun{y, begin, x});
        }
    }
    rowStart[ink.height] = runs.size();

    std::vector<int32_t> parent(runs.size());
    std::iota(parent.begin(), parent.end(), 0);
    for (int32_t y = 1; y < ink.height; ++y) {
        // Runs of two neighbouring rows touch (8-connected) when their column
        // ranges overlap after widening one of them by a pixel on each side.
        size_t above = rowStart[y - 1];
        const size_t aboveEnd = rowStart[y];
        for (size_t r = rowStart[y]; r < rowStart[y + 1]; ++r) {
            while (above < aboveEnd && runs[above].x1 < runs[r].x0) ++above;
            for (size_t a = above; a < aboveEnd && runs[a].x0 <= runs[r].x1; ++a) {
                join(parent, static_cast<int32_t>(a), static_cast<int32_t>(r));
            }
        }
    }

    std::vector<int32_t> componentOf(runs.size(), -1);
    std::vector<Component> components;
    // Components numbered in the order of their first runs, each run's
    // number kept, so that every component's runs are reserved at once.
    std::vector<int32_t> numberOf(runs.size());
    std::vector<int32_t> runCount;
    for (size_t r = 0; r < runs.size(); ++r) {
        const int32_t root = findRoot(parent, static_cast<int32_t>(r));
        if (componentOf[root] < 0) {
            componentOf[root] = static_cast<int32_t>(runCount.size());
            runCount.push_back(0);
        }
        numberOf[r] = componentOf[root];
        ++runCount[static_cast<size_t>(numberOf[r])];
    }
    components.resize(runCount.size());
    for (size_t i = 0; i < components.size(); ++i) components[i].runs.reserve(static_cast<size_t>(runCount[i]));
    for (size_t r = 0; r < runs.size(); ++r) {
        Component& c = components[static_cast<size_t>(numberOf[r])];
        const InkRun& run = runs[r];
        c.box = c.box.united(Box{run.x0, run.y, run.x1, run.y + 1});
        c.runs.push_back(run);
        c.pixelCount += run.x1 - run.x0;
    }
    std::stable_sort(components.begin(), components.end(), [](const Component& a, const Component& b) {
        return a.box.top != b.box.top ? a.box.top < b.box.top : a.box.left < b.box.left;
    });
    return components;
}

int64_t countRuns(const InkImage& ink, int64_t stopAt) {
    int64_t runs = 0;
    for (int32_t y = 0; y < ink.height && runs < stopAt; ++y) {
        const uint8_t* row = ink.pixels.data() + static_cast<size_t>(y) * ink.width;
        uint8_t before = 0;
        for (int32_t x = 0; x < ink.width; ++x) {
            // Eight pixels of ground at a time: no run starts in them.
            uint64_t eight = 1;
            while (x + 8 <= ink.width && (std::memcpy(&eight, row + x, 8), eight == 0)) {
                x += 8;
                before = 0;
            }
            if (x >= ink.width) break;
            runs += (row[x] != 0 && before == 0) ? 1 : 0;
            before = row[x];
        }
    }
    return runs;
}

InkImage transposeInk(const InkImage& ink) {
    InkImage out;
    out.width = ink.height;
    out.height = ink.width;
    out.pixels.resize(ink.pixels.size());
    for (int32_t y = 0; y < ink.height; ++y) {
        for (int32_t x = 0; x < ink.width; ++x) {
            out.pixels[static_cast<size_t>(x) * out.width + y] = ink.at(x, y);
        }
    }
    return out;
}

}  // namespace nokari::page
