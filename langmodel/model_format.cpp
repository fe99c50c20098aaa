// model_format.cpp - writing and checking the language model's bytes.
#include "model_format.h"

#include <libdeflate.h>

#include <algorithm>
#include <stdexcept>

#include "char_class.h"

namespace nokari::lm {

const unsigned char kMagic[8] = {'N', 'K', 'R', 'L', 'M', 0, 0, 1};

namespace {

// The CRC-32 of zlib and PNG; libdeflate's runs several times faster than
// zlib's (carry-less multiplication), which a load pays over every byte.
uint32_t crc32Of(const unsigned char* data, size_t size) { return libdeflate_crc32(0, data, size); }

size_t aligned4(size_t n) { return (n + 3) & ~size_t{3}; }

// Byte sizes of the payload's arrays, in file order, for given counts.
struct Layout {
    size_t tokens = 0, unseen = 0;
    struct Level {
        size_t word = 0, prob = 0, backoff = 0, child = 0;
    } levels[kMaxOrder];
    size_t total = 0;
};

// Sizes from the header's numbers, which are at most 2^32 each: every
// product and sum fits 64 bits.
Layout layoutOf(uint32_t order, uint32_t vocabulary, const uint32_t* entries) {
    Layout l;
    l.tokens = 4 * size_t{vocabulary};
    l.unseen = 4 * size_t{kClassCount};
    size_t total = l.tokens + l.unseen;
    for (uint32_t k = 0; k < order; ++k) {
        const size_t n = entries[k];
        Layout::Level& lv = l.levels[k];
        lv.word = k > 0 ? aligned4(2 * n) : 0;
        lv.prob = aligned4(2 * n);
        lv.backoff = k + 1 < order ? aligned4(2 * n) : 0;
        lv.child = k + 1 < order ? 4 * (n + 1) : 0;
        total += lv.word + lv.prob + lv.backoff + lv.child;
    }
    l.total = total;
    return l;
}

void storeU32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}
void storeU16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// The level's content rules: child ranges covering the next level in order,
// the next level's words in range and increasing under each parent. The
// loops over the words carry no branch: a model's levels hold a million
// entries. The bounds are checked before any word is read by them.
bool levelIsConsistent(const ModelView& v, uint32_t k) {
    if (k + 1 >= v.order) return true;
    const ModelView::Level& lv = v.levels[k];
    const ModelView::Level& nl = v.levels[k + 1];
    const uint32_t next = nl.entries;
    if (loadU32(lv.child, 0) != 0 || loadU32(lv.child, lv.entries) != next) return false;
    // Bounds that never fall lie between 0 and `next`.
    uint32_t falls = 0;  // counted, not or-ed, so that the loop vectorises
    for (uint32_t i = 0; i < lv.entries; ++i) falls += loadU32(lv.child, i + 1) < loadU32(lv.child, i);
    bool bad = falls != 0;
    uint32_t descents = 0;  // words not above the one before
    uint16_t top = 0;       // the highest word (a running maximum, which vectorises)
    for (uint32_t j = 0; j < next; ++j) top = std::max(top, loadU16(nl.word, j));
    bad |= top >= v.vocabulary;
    for (uint32_t j = 1; j < next; ++j) descents += loadU16(nl.word, j) <= loadU16(nl.word, j - 1);
    if (bad) return false;
    // Every descent must start a range: count those that do (each start
    // once, by the one range that is not empty there).
    uint32_t atStarts = 0;
    for (uint32_t i = 0; i < lv.entries; ++i) {
        const uint32_t begin = loadU32(lv.child, i);
        if (begin > 0 && begin < loadU32(lv.child, i + 1)) {
            atStarts += loadU16(nl.word, begin) <= loadU16(nl.word, begin - 1);
        }
    }
    return descents == atStarts;
}

}  // namespace

const char* formatStatusMessage(FormatStatus status) {
    switch (status) {
        case FormatStatus::kOk: return "ok";
        case FormatStatus::kTooShort: return "too short for a language model";
        case FormatStatus::kBadMagic: return "not a language model file";
        case FormatStatus::kBadVersion: return "language model of another format version";
        case FormatStatus::kBadHeader: return "damaged language model header";
        case FormatStatus::kBadSize: return "language model file of the wrong size (truncated?)";
        case FormatStatus::kBadChecksum: return "language model checksum mismatch (damaged file)";
        case FormatStatus::kBadContent: return "inconsistent language model tables";
    }
    return "unknown language model status";
}

FormatStatus decodeModel(const unsigned char* data, size_t size, ModelView* view) {
    *view = ModelView{};
    if (data == nullptr || size < kHeaderSize) return FormatStatus::kTooShort;
    for (size_t i = 0; i < 8; ++i) {
        if (data[i] != kMagic[i]) return FormatStatus::kBadMagic;
    }
    if (loadU32(data + 52, 0) != crc32Of(data, 52)) return FormatStatus::kBadHeader;
    if (loadU32(data + 8, 0) != kFormatVersion) return FormatStatus::kBadVersion;
    const uint32_t order = loadU32(data + 12, 0);
    const uint32_t vocabulary = loadU32(data + 16, 0);
    uint32_t entries[kMaxOrder];
    for (uint32_t k = 0; k < kMaxOrder; ++k) entries[k] = loadU32(data + 24, k);
    if (order < 1 || order > kMaxOrder || vocabulary < kClassCount + 2 || vocabulary > kMaxVocabulary ||
        loadU32(data + 20, 0) != kClassCount || entries[0] != vocabulary || loadU32(data + 56, 0) != 0 ||
        loadU32(data + 60, 0) != 0) {
        return FormatStatus::kBadHeader;
    }
    for (uint32_t k = order; k < kMaxOrder; ++k) {
        if (entries[k] != 0) return FormatStatus::kBadHeader;
    }
    const Layout layout = layoutOf(order, vocabulary, entries);
    const uint32_t payload = loadU32(data + 44, 0);
    if (layout.total != payload) return FormatStatus::kBadHeader;
    if (size - kHeaderSize != payload) return FormatStatus::kBadSize;
    const unsigned char* p = data + kHeaderSize;
    if (loadU32(data + 48, 0) != crc32Of(p, payload)) return FormatStatus::kBadChecksum;

    // The padding after odd u16 arrays is zero: a file has one form.
    for (uint32_t k = 0; k < order; ++k) {
        if (entries[k] % 2 == 0) continue;
        const size_t arrays = (k > 0 ? 1 : 0) + 1 + (k + 1 < order ? 1 : 0);
        size_t at = layout.tokens + layout.unseen;
        for (uint32_t j = 0; j < k; ++j) {
            const Layout::Level& lj = layout.levels[j];
            at += lj.word + lj.prob + lj.backoff + lj.child;
        }
        for (size_t a = 0; a < arrays; ++a) {
            at += aligned4(2 * size_t{entries[k]});
            if (p[at - 1] != 0 || p[at - 2] != 0) return FormatStatus::kBadContent;
        }
    }
    ModelView v;
    v.order = order;
    v.vocabulary = vocabulary;
    v.tokens = p;
    p += layout.tokens;
    v.unseen = p;
    p += layout.unseen;
    for (uint32_t k = 0; k < order; ++k) {
        ModelView::Level& lv = v.levels[k];
        lv.entries = entries[k];
        lv.word = layout.levels[k].word ? p : nullptr;
        p += layout.levels[k].word;
        lv.prob = p;
        p += layout.levels[k].prob;
        lv.backoff = layout.levels[k].backoff ? p : nullptr;
        p += layout.levels[k].backoff;
        lv.child = layout.levels[k].child ? p : nullptr;
        p += layout.levels[k].child;
    }
    // Tokens: increasing code points, then the two sentence marks and every
    // class token, each exactly once at the end.
    for (uint32_t i = 1; i < vocabulary; ++i) {
        if (loadU32(v.tokens, i) <= loadU32(v.tokens, i - 1)) return FormatStatus::kBadContent;
    }
    const uint32_t specials = 2 + kClassCount;
    for (uint32_t i = 0; i < vocabulary; ++i) {
        const uint32_t code = loadU32(v.tokens, i);
        const bool special = i >= vocabulary - specials;
        if (special) {
            const uint32_t s = i - (vocabulary - specials);
            const uint32_t expected = s < 2 ? kSentenceStart + s : kClassTokenBase + (s - 2);
            if (code != expected) return FormatStatus::kBadContent;
        } else if (!isScorable(code) || !isFoldedForm(code)) {
            return FormatStatus::kBadContent;
        }
    }
    for (uint32_t k = 0; k < order; ++k) {
        if (!levelIsConsistent(v, k)) return FormatStatus::kBadContent;
    }
    *view = v;
    return FormatStatus::kOk;
}

std::vector<unsigned char> encodeModel(const ModelImage& image) {
    const uint32_t order = image.order;
    if (order < 1 || order > kMaxOrder || image.levels.size() != order || image.unseen.size() != kClassCount ||
        image.tokens.size() > kMaxVocabulary) {
        throw std::invalid_argument("language model image: bad order, class table or vocabulary size");
    }
    const uint32_t vocabulary = static_cast<uint32_t>(image.tokens.size());
    uint32_t entries[kMaxOrder] = {};
    for (uint32_t k = 0; k < order; ++k) {
        const ModelImage::Level& lv = image.levels[k];
        const size_t n = lv.prob.size();
        const bool last = k + 1 == order;
        if (n > 0xFFFFFFF0u || (k == 0 && n != vocabulary) || (k > 0 && lv.word.size() != n) ||
            (k == 0 && !lv.word.empty()) || lv.backoff.size() != (last ? 0 : n) ||
            lv.child.size() != (last ? 0 : n + 1)) {
            throw std::invalid_argument("language model image: level arrays of unequal sizes");
        }
        entries[k] = static_cast<uint32_t>(n);
    }
    const Layout layout = layoutOf(order, vocabulary, entries);
    if (layout.total > 0xFFFFFFFFu) throw std::invalid_argument("language model image: larger than 4 GiB");
    std::vector<unsigned char> out(kHeaderSize + layout.total, 0);
    unsigned char* p = out.data() + kHeaderSize;
    for (uint32_t i = 0; i < vocabulary; ++i) storeU32(p + 4 * i, image.tokens[i]);
    p += layout.tokens;
    for (uint32_t i = 0; i < kClassCount; ++i) storeU32(p + 4 * i, image.unseen[i]);
    p += layout.unseen;
    for (uint32_t k = 0; k < order; ++k) {
        const ModelImage::Level& lv = image.levels[k];
        for (size_t i = 0; i < lv.word.size(); ++i) storeU16(p + 2 * i, lv.word[i]);
        p += layout.levels[k].word;
        for (size_t i = 0; i < lv.prob.size(); ++i) storeU16(p + 2 * i, lv.prob[i]);
        p += layout.levels[k].prob;
        for (size_t i = 0; i < lv.backoff.size(); ++i) storeU16(p + 2 * i, static_cast<uint16_t>(lv.backoff[i]));
        p += layout.levels[k].backoff;
        for (size_t i = 0; i < lv.child.size(); ++i) storeU32(p + 4 * i, lv.child[i]);
        p += layout.levels[k].child;
    }
    unsigned char* h = out.data();
    for (size_t i = 0; i < 8; ++i) h[i] = kMagic[i];
    storeU32(h + 8, kFormatVersion);
    storeU32(h + 12, order);
    storeU32(h + 16, vocabulary);
    storeU32(h + 20, kClassCount);
    for (uint32_t k = 0; k < kMaxOrder; ++k) storeU32(h + 24 + 4 * k, entries[k]);
    storeU32(h + 44, static_cast<uint32_t>(layout.total));
    storeU32(h + 48, crc32Of(out.data() + kHeaderSize, layout.total));
    storeU32(h + 52, crc32Of(h, 52));
    ModelView check;
    const FormatStatus status = decodeModel(out.data(), out.size(), &check);
    if (status != FormatStatus::kOk) {
        throw std::invalid_argument(std::string("language model image: ") + formatStatusMessage(status));
    }
    return out;
}

ModelImage imageOf(const ModelView& v) {
    ModelImage image;
    image.order = v.order;
    for (uint32_t i = 0; i < v.vocabulary; ++i) image.tokens.push_back(loadU32(v.tokens, i));
    for (uint32_t i = 0; i < kClassCount; ++i) image.unseen.push_back(loadU32(v.unseen, i));
    image.levels.resize(v.order);
    for (uint32_t k = 0; k < v.order; ++k) {
        const ModelView::Level& lv = v.levels[k];
        ModelImage::Level& out = image.levels[k];
        for (uint32_t i = 0; i < lv.entries; ++i) {
            if (lv.word) out.word.push_back(loadU16(lv.word, i));
            out.prob.push_back(loadU16(lv.prob, i));
            if (lv.backoff) out.backoff.push_back(static_cast<int16_t>(loadU16(lv.backoff, i)));
        }
        if (lv.child) {
            for (uint32_t i = 0; i <= lv.entries; ++i) out.child.push_back(loadU32(lv.child, i));
        }
    }
    return image;
}

}  // namespace nokari::lm
