// segment_line.cpp - atoms by overlap, pitch-guided merging.
#include "segment_line.h"

#include <algorithm>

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

int32_t estimatePitch(const std::vector<Cell>& atoms, const Box& lineBox) {
    const int32_t height = std::max(lineBox.height(), 1);
    std::vector<int32_t> wide;
    for (const Cell& a : atoms) {
        if (a.box.width() * 10 >= height * 6 && a.box.width() <= height * 2) wide.push_back(a.box.width());
    }
    if (wide.empty()) return height;
    std::nth_element(wide.begin(), wide.begin() + wide.size() / 2, wide.end());
    return std::max(height, wide[wide.size() / 2]);
}

std::vector<Cell> findAtoms(const std::vector<Component>& components, const std::vector<int32_t>& members) {
    std::vector<int32_t> order(members);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const Box& x = components[a].box;
        const Box& y = components[b].box;
        return x.left != y.left ? x.left < y.left : x.top < y.top;
    });
    std::vector<Cell> atoms;
    for (int32_t index : order) {
        Cell piece{components[index].box, {index}};
        // A piece may bridge earlier atoms (the long stroke under two dots).
        bool merged = true;
        while (merged) {
            merged = false;
            for (size_t a = atoms.size(); a-- > 0;) {
                if (overlapAlongLine(atoms[a].box, piece.box)) {
                    piece = unite(atoms[a], piece);
                    atoms.erase(atoms.begin() + static_cast<std::ptrdiff_t>(a));
                    merged = true;
                    break;
                }
            }
        }
        atoms.push_back(piece);
    }
    std::sort(atoms.begin(), atoms.end(), [](const Cell& a, const Cell& b) { return a.box.left < b.box.left; });
    return atoms;
}

std::vector<Cell> mergeFragments(const std::vector<Cell>& atoms, int32_t pitch, const MergeJudge& judge) {
    std::vector<Cell> cells;
    const int64_t p = std::max(pitch, 1);
    for (const Cell& atom : atoms) {
        if (!cells.empty()) {
            const Cell& current = cells.back();
            const int64_t gap = atom.box.left - current.box.right;
            const int64_t unionWidth = std::max(atom.box.right, current.box.right) - current.box.left;
            const bool narrow = current.box.width() * 100 < p * 62 || atom.box.width() * 100 < p * 62;
            if (narrow && gap * 10 < p * 4 && unionWidth * 100 <= p * 112) {
                Cell merged = unite(current, atom);
                if (!judge || judge(current, atom, merged)) {
                    cells.back() = std::move(merged);
                    continue;
                }
            }
        }
        cells.push_back(atom);
    }
    return cells;
}

}  // namespace nokari::page
