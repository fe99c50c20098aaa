// language_model.h - the character language model: loading a model file and
// the probability of the next character.
//
// A model is a character n-gram of order 1 to 5 with backoff weights, as
// nokari-lm writes it (model_format.h). Characters are folded first
// (char_class.h); one the vocabulary lacks is scored as the token of its
// class times an even share of the class's characters the vocabulary lacks,
// so the model gives every scorable character a probability and they sum
// to one. The library never prints or exits; failures come back as text
// that names the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "char_class.h"
#include "model_format.h"

namespace nokari::lm {

// The file name of the shipped model, in the data folder.
constexpr const char* kModelFileName = "nokari-lm.bin";

class LanguageModel {
public:
    // What was read before the next character: at most order-1 token ids,
    // the oldest first, only as many as some stored n-gram continues. A
    // default Context knows nothing (the middle of a text, as at the start
    // of a line on a page).
    struct Context {
        uint16_t ids[kMaxOrder - 1] = {};
        uint8_t size = 0;
        bool operator==(const Context& o) const;
    };

    // Maps `path` read-only (reads it when it cannot be mapped) and checks
    // it; false with `error` set (naming the file) when it is missing,
    // unreadable or not a sound model. The previous model, if any, is kept
    // on failure. A mapped file must not be rewritten in place while the
    // model (or a copy) lives: install a new model by renaming it over the
    // old one, which leaves the mapping on the old file.
    bool load(const std::string& path, std::string* error);
    // The same from bytes already in memory (tests, fuzzing).
    bool loadBytes(std::vector<unsigned char> bytes, std::string* error);

    bool loaded() const { return view_.order != 0; }
    uint32_t order() const { return view_.order; }
    uint32_t vocabularySize() const { return view_.vocabulary; }
    // Bytes the model holds in memory (its file).
    size_t bytes() const { return size_; }
    const ModelView& view() const { return view_; }

    // The token of a character: its folded form, or its class token when
    // the vocabulary lacks it (unscorable characters fall in kOther).
    uint16_t tokenOf(char32_t c) const;
    uint32_t tokenCode(uint16_t token) const { return loadU32(view_.tokens, token); }
    uint16_t sentenceStartToken() const { return static_cast<uint16_t>(view_.vocabulary - 2 - kClassCount); }
    uint16_t sentenceEndToken() const { return static_cast<uint16_t>(view_.vocabulary - 1 - kClassCount); }
    bool isClassToken(uint16_t token) const { return token >= view_.vocabulary - kClassCount; }

    // The context that starts a sentence (the token <s>).
    Context sentenceStart() const;
    // The context after one more token or character.
    Context extendToken(const Context& context, uint16_t token) const;
    Context extend(const Context& context, char32_t c) const { return extendToken(context, tokenOf(c)); }

    // Natural logarithms of p(token | context) and of p(c | context), the
    // latter with the class share for a character the vocabulary lacks.
    // -infinity for the sentence start (never predicted) and for a class
    // that has no characters left to share.
    double logProbToken(const Context& context, uint16_t token) const;
    double logProb(const Context& context, char32_t c) const;

private:
    // The entry of the n-gram ids[0..n-1] at level n-1, or -1.
    long findEntry(const uint16_t* ids, uint32_t n) const;

    // Keeps `data` (the checked file) as the model's bytes.
    bool adopt(std::shared_ptr<const unsigned char> data, size_t size, std::string* error);

    // The file's bytes, shared by copies of the model: a read-only mapping
    // or a buffer. The view points into them.
    std::shared_ptr<const unsigned char> bytes_;
    size_t size_ = 0;
    ModelView view_;
};

}  // namespace nokari::lm
