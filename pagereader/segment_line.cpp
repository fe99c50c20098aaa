// segment_line.cpp - atoms by overlap, pitch-guided merging.
#include "segment_line.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace nokari::page {
namespace {

Cell unite(const Cell& a, const Cell& b) {
    Cell out;
    out.box = a.box.united(b.box);
    out.components = a.components;
    out.components.insert(out.components.end(), b.components.begin(), b.components.end());
    return out;
}

bool overlapAlongLine(const Box& a, const Box& b) {
    const int32_t overlap = std::min(a.right, b.right) - std::max(a.left, b.left);
    const int32_t narrower = std::min(a.width(), b.width());
    return overlap > 0 && overlap * 4 >= narrower;
}

}  // namespace

int32_t estimatePitch(const std::vector<Cell>& atoms, const Box& lineBox, bool vertical) {
    const int32_t height = std::max(lineBox.height(), 1);
    std::vector<int32_t> wide;
    for (const Cell& a : atoms) {
        if (a.box.width() * 10 >= height * 6 && a.box.width() <= height * 2) wide.push_back(a.box.width());
    }
    if (wide.empty()) return height;
    if (!vertical) return std::max(height, medianOf(std::move(wide)));
    const auto quartile = wide.begin() + static_cast<std::ptrdiff_t>(wide.size() * 3 / 4);
    std::nth_element(wide.begin(), quartile, wide.end());
    return std::max(height, *quartile);
}

std::vector<Cell> findAtoms(const std::vector<Component>& components, const std::vector<int32_t>& members) {
    std::vector<int32_t> order(members);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const Box& x = components[a].box;
        const Box& y = components[b].box;
        return x.left != y.left ? x.left < y.left : x.top < y.top;
    });
    // Each piece in turn joins the latest atom it overlaps, and again with
    // its grown box until none is left (a piece may bridge earlier atoms:
    // the long stroke under two dots), then becomes an atom itself. Atoms
    // are kept in the order they were made; a tree of the largest right
    // edge over that order finds the latest atom reaching past the piece's
    // left edge without scanning the others, and an atom's components are a
    // chain through `next`, so a merge copies nothing. Time grows with the
    // pieces times the log of their count, also for a line of noise.
    struct Atom {
        Box box;
        int32_t head;  // positions in `order`
        int32_t tail;
        bool alive;
    };
    const size_t n = order.size();
    std::vector<Atom> atoms;
    atoms.reserve(n);
    std::vector<int32_t> next(n, -1);
    size_t leaves = 1;
    while (leaves < n) leaves *= 2;
    std::vector<int32_t> maxRight(2 * leaves, INT32_MIN);
    auto setRight = [&](size_t i, int32_t right) {
        size_t node = leaves + i;
        maxRight[node] = right;
        for (node /= 2; node >= 1; node /= 2) maxRight[node] = std::max(maxRight[2 * node], maxRight[2 * node + 1]);
    };
    // The latest atom before `limit` whose right edge lies past `left`, or -1.
    auto latestReaching = [&](size_t limit, int32_t left) -> int64_t {
        // Walk up from the leaf before `limit`, then down the rightmost subtree that qualifies.
        if (limit == 0) return -1;
        size_t node = leaves + limit - 1;
        if (maxRight[node] > left) return static_cast<int64_t>(limit - 1);
        while (node > 1) {
            if ((node & 1) == 1 && maxRight[node - 1] > left) {
                node = node - 1;
                while (node < leaves) node = maxRight[2 * node + 1] > left ? 2 * node + 1 : 2 * node;
                return static_cast<int64_t>(node - leaves);
            }
            node /= 2;
        }
        return -1;
    };
    for (size_t k = 0; k < n; ++k) {
        Atom piece{components[order[k]].box, static_cast<int32_t>(k), static_cast<int32_t>(k), true};
        size_t limit = atoms.size();
        for (int64_t a; (a = latestReaching(limit, piece.box.left)) >= 0;) {
            Atom& atom = atoms[static_cast<size_t>(a)];
            if (!overlapAlongLine(atom.box, piece.box)) {
                limit = static_cast<size_t>(a);
                continue;
            }
            next[atom.tail] = piece.head;
            piece = Atom{atom.box.united(piece.box), atom.head, piece.tail, true};
            atom.alive = false;
            setRight(static_cast<size_t>(a), INT32_MIN);
            limit = atoms.size();
        }
        setRight(atoms.size(), piece.box.right);
        atoms.push_back(piece);
    }
    std::vector<Cell> cells;
    for (const Atom& atom : atoms) {
        if (!atom.alive) continue;
        Cell cell{atom.box, {}};
        for (int32_t at = atom.head; at >= 0; at = next[at]) cell.components.push_back(order[at]);
        cells.push_back(std::move(cell));
    }
    std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.box.left < b.box.left; });
    return cells;
}

Cell cutBetween(const Cell& cell, int32_t x0, int32_t x1, std::vector<Component>& components) {
    Component piece;
    for (int32_t index : cell.components) {
        for (const InkRun& run : components[static_cast<size_t>(index)].runs) {
            const int32_t a = std::max(run.x0, x0);
            const int32_t b = std::min(run.x1, x1);
            if (a >= b) continue;
            piece.runs.push_back(InkRun{run.y, a, b});
            piece.box = piece.box.united(Box{a, run.y, b, run.y + 1});
            piece.pixelCount += b - a;
        }
    }
    if (piece.runs.empty()) return Cell{};
    std::sort(piece.runs.begin(), piece.runs.end(),
              [](const InkRun& a, const InkRun& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
    const Box box = piece.box;
    components.push_back(std::move(piece));
    return Cell{box, {static_cast<int32_t>(components.size() - 1)}};
}

std::vector<Cell> cutTouchingAtoms(const std::vector<Cell>& atoms, int32_t pitch, std::vector<Component>& components) {
    const int64_t p = std::max(pitch, 1);
    std::vector<Cell> out;
    for (const Cell& atom : atoms) {
        const int32_t width = atom.box.width();
        const int32_t pieces = static_cast<int32_t>((2 * int64_t{width} + p) / (2 * p));  // width / pitch, rounded
        if (int64_t{width} * 10 <= p * 15 || pieces < 2) {
            out.push_back(atom);
            continue;
        }
        // Ink per column of the atom.
        std::vector<int32_t> ink(static_cast<size_t>(width), 0);
        for (int32_t index : atom.components) {
            for (const InkRun& run : components[static_cast<size_t>(index)].runs) {
                for (int32_t x = run.x0; x < run.x1; ++x) ++ink[static_cast<size_t>(x - atom.box.left)];
            }
        }
        std::vector<int32_t> cuts = {atom.box.left};
        const int32_t window = static_cast<int32_t>(p / 4);
        for (int32_t k = 1; k < pieces; ++k) {
            const int32_t expected = atom.box.left + static_cast<int32_t>(int64_t{width} * k / pieces);
            int32_t best = expected;
            for (int32_t x = std::max(expected - window, cuts.back() + 1);
                 x <= std::min(expected + window, atom.box.right - 1); ++x) {
                const int32_t here = ink[static_cast<size_t>(x - atom.box.left)];
                const int32_t there = ink[static_cast<size_t>(best - atom.box.left)];
                if (here < there || (here == there && std::abs(x - expected) < std::abs(best - expected))) best = x;
            }
            cuts.push_back(best);
        }
        cuts.push_back(atom.box.right);
        for (size_t k = 0; k + 1 < cuts.size(); ++k) {
            Cell piece = cutBetween(atom, cuts[k], cuts[k + 1], components);
            if (!piece.components.empty()) out.push_back(std::move(piece));
        }
    }
    return out;
}

std::vector<Cell> mergeFragments(const std::vector<Cell>& atoms, int32_t pitch, const CellScorer& scorer) {
    const int64_t p = std::max(pitch, 1);
    const size_t n = atoms.size();
    // reach[i]: the last atom of the longest run from atom i that the
    // geometry allows.
    std::vector<size_t> reach(n);
    for (size_t i = 0; i < n; ++i) {
        size_t last = i;
        Box run = atoms[i].box;
        while (last + 1 < n && last + 1 - i < kMaxRunAtoms) {
            const Box& next = atoms[last + 1].box;
            const int64_t gap = next.left - run.right;
            const int64_t unionWidth = std::max(next.right, run.right) - run.left;
            const bool narrow = run.width() * 100 < p * 62 || next.width() * 100 < p * 62;
            if (!(narrow && gap * 10 < p * 6 && unionWidth * 100 <= p * 112)) break;
            run = run.united(next);
            ++last;
        }
        reach[i] = last;
    }
    auto runCell = [&](size_t first, size_t last) {
        Cell cell = atoms[first];
        for (size_t k = first + 1; k <= last; ++k) cell = unite(cell, atoms[k]);
        return cell;
    };
    std::vector<Cell> cells;
    if (!scorer) {
        for (size_t i = 0; i < n; i = reach[i] + 1) cells.push_back(runCell(i, reach[i]));
        return cells;
    }
    // Best cutting of the atoms from i to the end, from the back: total[i]
    // and the last atom of its first cell, cut[i]. Longer cells are tried
    // first and kept on a tie.
    std::vector<int64_t> total(n + 1, 0);
    std::vector<size_t> cut(n, 0);
    for (size_t i = n; i-- > 0;) {
        total[i] = INT64_MAX;
        for (size_t last = reach[i] + 1; last-- > i;) {
            const int64_t cost = int64_t{scorer(runCell(i, last))} + kCellPenalty + total[last + 1];
            if (cost < total[i]) {
                total[i] = cost;
                cut[i] = last;
            }
        }
    }
    for (size_t i = 0; i < n; i = cut[i] + 1) cells.push_back(runCell(i, cut[i]));
    return cells;
}

}  // namespace nokari::page
