// language_model.cpp - loading a model and backoff lookups.
#include "language_model.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nokari::lm {
namespace {

constexpr double kLn2 = 0.69314718055994530942;

double logOfProb(uint16_t q) {
    return q == kImpossible ? -std::numeric_limits<double>::infinity() : -(q / kLogScale) * kLn2;
}
double logOfBackoff(uint16_t q) { return (static_cast<int16_t>(q) / kLogScale) * kLn2; }

// The index of `word` among the words of entries [begin, end) of a level,
// which increase, or -1.
long searchWord(const unsigned char* words, uint32_t begin, uint32_t end, uint16_t word) {
    while (begin < end) {
        const uint32_t mid = begin + (end - begin) / 2;
        const uint16_t w = loadU16(words, mid);
        if (w == word) return static_cast<long>(mid);
        if (w < word) {
            begin = mid + 1;
        } else {
            end = mid;
        }
    }
    return -1;
}

}  // namespace

bool LanguageModel::Context::operator==(const Context& o) const {
    if (size != o.size) return false;
    for (uint8_t i = 0; i < size; ++i) {
        if (ids[i] != o.ids[i]) return false;
    }
    return true;
}

bool LanguageModel::load(const std::string& path, std::string* error) {
    // A model is far smaller than this; a larger file is not one, and is
    // neither mapped nor read.
    constexpr uint64_t kLargestFile = uint64_t{1} << 30;
    // Not blocking: a FIFO would wait for a writer before the check below
    // turns it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat st {};
    const int openErrno = fd < 0 ? errno : 0;
    const bool regular = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!regular) {
        std::error_code ec;
        const std::string why = fd >= 0                               ? "not a regular file"
                                : !std::filesystem::exists(path, ec) ? "no such file"
                                                                     : std::strerror(openErrno);
        if (fd >= 0) ::close(fd);
        if (error) *error = "cannot open language model " + path + ": " + why;
        return false;
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size > kLargestFile || size < kHeaderSize) {
        ::close(fd);
        const FormatStatus status = size < kHeaderSize ? FormatStatus::kTooShort : FormatStatus::kBadSize;
        if (error) *error = "language model " + path + ": " + formatStatusMessage(status);
        return false;
    }
    // Mapped: no copy, and the page cache's pages are shared by every
    // process that reads with the model. The checks below read every byte,
    // so the pages are mapped at once.
    std::shared_ptr<const unsigned char> data;
#ifdef MAP_POPULATE
    constexpr int kMapFlags = MAP_PRIVATE | MAP_POPULATE;
#else
    constexpr int kMapFlags = MAP_PRIVATE;
#endif
    void* mapped = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, kMapFlags, fd, 0);
    if (mapped != MAP_FAILED) {
        try {
            data = std::shared_ptr<const unsigned char>(
                static_cast<const unsigned char*>(mapped),
                [size](const unsigned char* p) { ::munmap(const_cast<unsigned char*>(p), static_cast<size_t>(size)); });
        } catch (const std::bad_alloc&) {
            ::munmap(mapped, static_cast<size_t>(size));
        }
    } else {
        // A file system that cannot map: read the file.
        try {
            auto buffer = std::make_shared<std::vector<unsigned char>>(static_cast<size_t>(size));
            size_t got = 0;
            while (got < buffer->size()) {
                const ssize_t n = ::read(fd, buffer->data() + got, buffer->size() - got);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                got += static_cast<size_t>(n);
            }
            unsigned char extra = 0;
            if (got == buffer->size() && ::read(fd, &extra, 1) == 0) data = {buffer, buffer->data()};
        } catch (const std::bad_alloc&) {
        }
    }
    ::close(fd);
    if (!data) {
        if (error) *error = "cannot read language model " + path + " (changed while read, or out of memory)";
        return false;
    }
    std::string why;
    if (!adopt(std::move(data), static_cast<size_t>(size), &why)) {
        if (error) *error = "language model " + path + ": " + why;
        return false;
    }
    return true;
}

bool LanguageModel::loadBytes(std::vector<unsigned char> bytes, std::string* error) {
    std::shared_ptr<std::vector<unsigned char>> buffer;
    try {
        buffer = std::make_shared<std::vector<unsigned char>>(std::move(bytes));
    } catch (const std::bad_alloc&) {
        if (error) *error = "out of memory";
        return false;
    }
    const size_t size = buffer->size();
    return adopt({buffer, buffer->data()}, size, error);
}

bool LanguageModel::adopt(std::shared_ptr<const unsigned char> data, size_t size, std::string* error) {
    ModelView view;
    const FormatStatus status = decodeModel(data.get(), size, &view);
    if (status != FormatStatus::kOk) {
        if (error) *error = formatStatusMessage(status);
        return false;
    }
    bytes_ = std::move(data);
    size_ = size;
    view_ = view;
    return true;
}

uint16_t LanguageModel::tokenOf(char32_t c) const {
    const uint32_t classBase = view_.vocabulary - kClassCount;
    const char32_t folded = foldCharacter(c);
    if (!isScorable(folded)) return static_cast<uint16_t>(classBase + static_cast<uint32_t>(CharClass::kOther));
    uint32_t begin = 0;
    uint32_t end = classBase - 2;
    while (begin < end) {
        const uint32_t mid = begin + (end - begin) / 2;
        const uint32_t code = loadU32(view_.tokens, mid);
        if (code == folded) return static_cast<uint16_t>(mid);
        if (code < folded) {
            begin = mid + 1;
        } else {
            end = mid;
        }
    }
    return static_cast<uint16_t>(classBase + static_cast<uint32_t>(classOf(folded)));
}

LanguageModel::Context LanguageModel::sentenceStart() const { return extendToken(Context{}, sentenceStartToken()); }

LanguageModel::Context LanguageModel::extendToken(const Context& context, uint16_t token) const {
    const uint32_t keep = view_.order > 1 ? view_.order - 1 : 0;
    if (keep == 0) return Context{};
    Context next = context;
    if (next.size == keep) {
        for (uint32_t i = 1; i < keep; ++i) next.ids[i - 1] = next.ids[i];
        next.ids[keep - 1] = token;
    } else {
        next.ids[next.size++] = token;
    }
    // Only the longest suffix that some stored n-gram continues matters:
    // the older tokens change no probability, now or after more tokens
    // (an n-gram is stored only under its context). Dropping them lets
    // equal contexts compare equal.
    uint32_t drop = 0;
    while (drop < next.size) {
        const long entry = findEntry(next.ids + drop, next.size - drop);
        const ModelView::Level& level = view_.levels[next.size - drop - 1];
        if (entry >= 0 && loadU32(level.child, static_cast<size_t>(entry)) <
                              loadU32(level.child, static_cast<size_t>(entry) + 1)) {
            break;
        }
        ++drop;
    }
    if (drop > 0) {
        for (uint32_t i = drop; i < next.size; ++i) next.ids[i - drop] = next.ids[i];
        next.size = static_cast<uint8_t>(next.size - drop);
    }
    return next;
}

long LanguageModel::findEntry(const uint16_t* ids, uint32_t n) const {
    if (ids[0] >= view_.vocabulary) return -1;
    long entry = ids[0];
    for (uint32_t k = 1; k < n; ++k) {
        const ModelView::Level& parent = view_.levels[k - 1];
        const uint32_t begin = loadU32(parent.child, static_cast<size_t>(entry));
        const uint32_t end = loadU32(parent.child, static_cast<size_t>(entry) + 1);
        entry = searchWord(view_.levels[k].word, begin, end, ids[k]);
        if (entry < 0) return -1;
    }
    return entry;
}

double LanguageModel::logProbToken(const Context& context, uint16_t token) const {
    if (!loaded() || token >= view_.vocabulary) return -std::numeric_limits<double>::infinity();
    // p(w | h) = p*(h w) when stored, else backoff(h) p(w | h minus its
    // oldest token); a context that is not stored has backoff 1.
    const uint32_t size = std::min<uint32_t>(context.size, view_.order - 1);
    const uint16_t* history = context.ids + (context.size - size);
    double backoff = 0.0;
    for (uint32_t start = 0; start < size; ++start) {
        const uint32_t n = size - start;
        const long entry = findEntry(history + start, n);
        if (entry < 0) continue;
        const ModelView::Level& parent = view_.levels[n - 1];
        const uint32_t begin = loadU32(parent.child, static_cast<size_t>(entry));
        const uint32_t end = loadU32(parent.child, static_cast<size_t>(entry) + 1);
        const long found = searchWord(view_.levels[n].word, begin, end, token);
        if (found >= 0) return backoff + logOfProb(loadU16(view_.levels[n].prob, static_cast<size_t>(found)));
        backoff += logOfBackoff(loadU16(parent.backoff, static_cast<size_t>(entry)));
    }
    return backoff + logOfProb(loadU16(view_.levels[0].prob, token));
}

double LanguageModel::logProb(const Context& context, char32_t c) const {
    const uint16_t token = tokenOf(c);
    double lp = logProbToken(context, token);
    if (isClassToken(token)) {
        const uint32_t unseen = loadU32(view_.unseen, token - (view_.vocabulary - kClassCount));
        lp = unseen == 0 ? -std::numeric_limits<double>::infinity() : lp - std::log(static_cast<double>(unseen));
    }
    return lp;
}

}  // namespace nokari::lm
