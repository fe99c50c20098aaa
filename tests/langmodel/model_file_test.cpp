// model_file_test.cpp - the model file: round trip, determinism, and files
// cut short, damaged or inconsistent rejected with their reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>

#include "small_corpus.h"

namespace nokari::lm {
namespace {

using testing::smallModelImage;
using testing::smallOptions;

std::vector<unsigned char> smallModelBytes() { return encodeModel(smallModelImage(smallOptions(4))); }

void storeU32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// The bytes with both checksums made right again, so that only the content
// rules can catch what was changed.
std::vector<unsigned char> resealed(std::vector<unsigned char> b) {
    storeU32(b, 48, static_cast<uint32_t>(crc32(0, b.data() + kHeaderSize, static_cast<uInt>(b.size() - kHeaderSize))));
    storeU32(b, 52, static_cast<uint32_t>(crc32(0, b.data(), 52)));
    return b;
}

FormatStatus statusOf(const std::vector<unsigned char>& b) {
    ModelView v;
    return decodeModel(b.data(), b.size(), &v);
}

TEST(ModelFile, RoundTripKeepsEveryNumberAndEveryByte) {
    const ModelImage image = smallModelImage(smallOptions(4));
    const std::vector<unsigned char> bytes = encodeModel(image);
    ModelView view;
    ASSERT_EQ(decodeModel(bytes.data(), bytes.size(), &view), FormatStatus::kOk);
    const ModelImage back = imageOf(view);
    EXPECT_EQ(back.tokens, image.tokens);
    EXPECT_EQ(back.unseen, image.unseen);
    ASSERT_EQ(back.levels.size(), image.levels.size());
    for (size_t k = 0; k < image.levels.size(); ++k) {
        EXPECT_EQ(back.levels[k].word, image.levels[k].word) << k;
        EXPECT_EQ(back.levels[k].prob, image.levels[k].prob) << k;
        EXPECT_EQ(back.levels[k].backoff, image.levels[k].backoff) << k;
        EXPECT_EQ(back.levels[k].child, image.levels[k].child) << k;
    }
    EXPECT_EQ(encodeModel(back), bytes);
    // Estimating again from the same text gives the same file.
    EXPECT_EQ(smallModelBytes(), bytes);
}

TEST(ModelFile, StoredNgramsReadBackAsWritten) {
    const ModelImage image = smallModelImage(smallOptions(3));
    LanguageModel model;
    std::string error;
    ASSERT_TRUE(model.loadBytes(encodeModel(image), &error)) << error;
    // Every trigram under every bigram: its stored probability is what the
    // reader finds for it.
    const ModelImage::Level& l1 = image.levels[0];
    const ModelImage::Level& l2 = image.levels[1];
    const ModelImage::Level& l3 = image.levels[2];
    size_t checked = 0;
    for (uint32_t a = 0; a < image.tokens.size(); ++a) {
        for (uint32_t e2 = l1.child[a]; e2 < l1.child[a + 1]; ++e2) {
            for (uint32_t e3 = l2.child[e2]; e3 < l2.child[e2 + 1]; ++e3) {
                LanguageModel::Context c;
                c = model.extendToken(model.extendToken(c, static_cast<uint16_t>(a)), l2.word[e2]);
                EXPECT_NEAR(model.logProbToken(c, l3.word[e3]), -l3.prob[e3] / kLogScale * std::log(2.0), 1e-12);
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 100u);
}

TEST(ModelFile, EveryTruncationIsRejected) {
    const std::vector<unsigned char> bytes = smallModelBytes();
    for (size_t n = 0; n < bytes.size(); ++n) {
        const std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
        const FormatStatus s = statusOf(cut);
        ASSERT_NE(s, FormatStatus::kOk) << n;
        ASSERT_EQ(s, n < kHeaderSize ? FormatStatus::kTooShort : FormatStatus::kBadSize) << n;
    }
    std::vector<unsigned char> longer = bytes;
    longer.push_back(0);
    EXPECT_EQ(statusOf(longer), FormatStatus::kBadSize);
}

TEST(ModelFile, EveryFlippedByteIsRejected) {
    const std::vector<unsigned char> bytes = smallModelBytes();
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::vector<unsigned char> damaged = bytes;
        damaged[i] ^= 0x10;
        ASSERT_NE(statusOf(damaged), FormatStatus::kOk) << i;
    }
}

struct DamageCase {
    const char* name;
    // Changes the bytes of a model whose payload starts with the tokens.
    void (*damage)(std::vector<unsigned char>& b, const ModelView& v);
    FormatStatus expected;
};

size_t offsetOf(const std::vector<unsigned char>& b, const unsigned char* p) { return static_cast<size_t>(p - b.data()); }

const DamageCase kDamage[] = {
    {"version", [](std::vector<unsigned char>& b, const ModelView&) { storeU32(b, 8, 2); }, FormatStatus::kBadVersion},
    {"order past five", [](std::vector<unsigned char>& b, const ModelView&) { storeU32(b, 12, 6); },
     FormatStatus::kBadHeader},
    {"payload size", [](std::vector<unsigned char>& b, const ModelView&) { storeU32(b, 44, 1u << 31); },
     FormatStatus::kBadHeader},
    {"level count", [](std::vector<unsigned char>& b, const ModelView&) { storeU32(b, 28, 0xFFFFFFFF); },
     FormatStatus::kBadHeader},
    {"tokens out of order",
     [](std::vector<unsigned char>& b, const ModelView& v) { storeU32(b, offsetOf(b, v.tokens) + 4, 0x20); },
     FormatStatus::kBadContent},
    {"child range past the level",
     [](std::vector<unsigned char>& b, const ModelView& v) {
         storeU32(b, offsetOf(b, v.levels[0].child) + 8, v.levels[1].entries + 5);
     },
     FormatStatus::kBadContent},
    {"child range that ends before it begins",
     [](std::vector<unsigned char>& b, const ModelView& v) {
         // Entry i's range made to end before it begins, within the level:
         // at a bound where the words go on increasing, so that the words
         // alone do not tell.
         const ModelView::Level& l = v.levels[0];
         const unsigned char* words = v.levels[1].word;
         for (uint32_t i = 1; i + 1 < l.entries; ++i) {
             const uint32_t begin = loadU32(l.child, i), end = loadU32(l.child, i + 1);
             if (begin > loadU32(l.child, i - 1) && begin < end && end < v.levels[1].entries &&
                 loadU16(words, begin) > loadU16(words, begin - 1)) {
                 storeU32(b, offsetOf(b, l.child) + 4 * i, end + 1);
                 return;
             }
         }
     },
     FormatStatus::kBadContent},
    {"child bounds far past the level, rising",
     [](std::vector<unsigned char>& b, const ModelView& v) {
         // Entry 1's range lies a gigabyte past the level: its words must
         // not be read before the fall after it is seen.
         storeU32(b, offsetOf(b, v.levels[0].child) + 4, 0x40000000u);
         storeU32(b, offsetOf(b, v.levels[0].child) + 8, 0x40000001u);
     },
     FormatStatus::kBadContent},
    {"word past the vocabulary",
     [](std::vector<unsigned char>& b, const ModelView& v) {
         const size_t at = offsetOf(b, v.levels[1].word);
         b[at] = 0xFF;
         b[at + 1] = 0xFF;
     },
     FormatStatus::kBadContent},
    {"words not increasing",
     [](std::vector<unsigned char>& b, const ModelView& v) {
         // The first context with two continuations: swap them.
         for (uint32_t e = 0; e < v.levels[1].entries; ++e) {
             const uint32_t begin = loadU32(v.levels[1].child, e);
             if (loadU32(v.levels[1].child, e + 1) - begin >= 2) {
                 const size_t at = offsetOf(b, v.levels[2].word) + 2 * begin;
                 std::swap(b[at], b[at + 2]);
                 std::swap(b[at + 1], b[at + 3]);
                 return;
             }
         }
     },
     FormatStatus::kBadContent},
};

class DamagedModel : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedModel, IsRejectedForItsReasonEvenWithMatchingChecksums) {
    const std::vector<unsigned char> bytes = smallModelBytes();
    std::vector<unsigned char> damaged = bytes;
    ModelView view;
    ASSERT_EQ(decodeModel(damaged.data(), damaged.size(), &view), FormatStatus::kOk);
    GetParam().damage(damaged, view);
    ASSERT_NE(damaged, bytes);
    EXPECT_EQ(statusOf(resealed(damaged)), GetParam().expected);
    LanguageModel model;
    std::string error;
    EXPECT_FALSE(model.loadBytes(resealed(damaged), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(model.loaded());
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedModel, ::testing::ValuesIn(kDamage),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return n;
                         });

TEST(ModelFile, MissingOrDamagedFileNamesItAndKeepsTheLoadedModel) {
    const std::string dir = ::testing::TempDir();
    const std::string good = dir + "/lm-good.bin", bad = dir + "/lm-bad.bin", missing = dir + "/lm-missing.bin";
    std::vector<unsigned char> bytes = smallModelBytes();
    std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    std::ofstream(bad, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size() / 2));
    std::remove(missing.c_str());
    LanguageModel model;
    std::string error;
    ASSERT_TRUE(model.load(good, &error)) << error;
    const uint32_t vocabulary = model.vocabularySize();
    EXPECT_FALSE(model.load(missing, &error));
    EXPECT_NE(error.find(missing), std::string::npos) << error;
    EXPECT_FALSE(model.load(bad, &error));
    EXPECT_NE(error.find(bad), std::string::npos) << error;
    EXPECT_NE(error.find("truncated"), std::string::npos) << error;
    EXPECT_FALSE(model.load(dir, &error)) << "a folder";
    // A FIFO is turned away without waiting for a writer.
    const std::string fifo = dir + "/lm-fifo";
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(model.load(fifo, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    std::remove(fifo.c_str());
    EXPECT_EQ(model.vocabularySize(), vocabulary);
}

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

// Files as load() maps them: each damage rejected with its reason, nothing
// read past the end of the mapping.
TEST(ModelFile, MappedFilesCutShortGrownOrDamagedAreRejected) {
    const std::vector<unsigned char> good = smallModelBytes();
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* reason;
    };
    std::vector<unsigned char> flipped = good;
    flipped[flipped.size() / 2] ^= 0x01;
    std::vector<unsigned char> grown = good;
    grown.push_back(0);
    const Case cases[] = {
        {"empty", {}, "too short"},
        {"part of the header", std::vector<unsigned char>(good.begin(), good.begin() + 40), "too short"},
        {"header only", std::vector<unsigned char>(good.begin(), good.begin() + kHeaderSize), "truncated"},
        {"last byte cut", std::vector<unsigned char>(good.begin(), good.end() - 1), "truncated"},
        {"one byte more", grown, "wrong size"},
        {"a payload bit flipped", flipped, "checksum"},
    };
    const std::string path = ::testing::TempDir() + "/lm-mapped.bin";
    for (const Case& c : cases) {
        writeFile(path, c.bytes);
        LanguageModel model;
        std::string error;
        EXPECT_FALSE(model.load(path, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_FALSE(model.loaded()) << c.name;
    }
    std::remove(path.c_str());
}

// A mapping stays on the file it was made from: a model installed over it
// by renaming changes nothing in a running reader, and copies share it.
TEST(ModelFile, AMappedModelOutlivesItsFileAndItsFirstOwner) {
    const std::string dir = ::testing::TempDir();
    const std::string path = dir + "/lm-live.bin", next = dir + "/lm-next.bin";
    writeFile(path, smallModelBytes());
    auto first = std::make_unique<LanguageModel>();
    std::string error;
    ASSERT_TRUE(first->load(path, &error)) << error;
    const LanguageModel::Context c = first->extend(first->sentenceStart(), U'a');
    const double before = first->logProb(c, U'b');
    writeFile(next, encodeModel(smallModelImage(smallOptions(2))));
    ASSERT_EQ(std::rename(next.c_str(), path.c_str()), 0);
    const LanguageModel copy = *first;
    first.reset();
    EXPECT_EQ(copy.order(), 4u);
    EXPECT_EQ(copy.logProb(c, U'b'), before);
    LanguageModel reloaded;
    ASSERT_TRUE(reloaded.load(path, &error)) << error;
    EXPECT_EQ(reloaded.order(), 2u);
    std::remove(path.c_str());
}

TEST(ModelFile, ImagesThatBreakTheLayoutAreNotWritten) {
    ModelImage image = smallModelImage(smallOptions(3));
    image.levels[2].word.pop_back();
    EXPECT_THROW(encodeModel(image), std::invalid_argument);
    image = smallModelImage(smallOptions(3));
    image.levels[1].word[0] = 0xFFFF;
    EXPECT_THROW(encodeModel(image), std::invalid_argument);
}

}  // namespace
}  // namespace nokari::lm
