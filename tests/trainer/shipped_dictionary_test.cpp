// The shipped dictionaries: valid content, and rendered text of a CI font
// recognised in both engine types.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "class_table.h"
#include "dictionary_files.h"
#include "nokari.h"
#include "sample_features.h"
#include "test_fonts.h"

using namespace nokari::trainer;

TEST(ShippedDictionary, ContentIsValidAndMatchesTheClassTable) {
    const std::string dir = NOKARI_TEST_DATA_DIR;
    if (!fileExists(dir + "/jpprint.dat")) GTEST_SKIP() << "no shipped dictionary";
    const nokari::dictio::DictionarySet set = nokari::dictio::readDictionaryFiles(dir);
    EXPECT_EQ(nokari::dictio::checkDictionarySet(set), "");
    const ClassTable table = buildClassTable();
    for (int c = 0; c < kBaseClasses; ++c) ASSERT_EQ(set.classCodes[c], table.base[c].code) << c;
    EXPECT_GT(set.commonVariance, 0.0f);
    // Every extra character has a template, except those whose shape a base
    // character answers for (◯ as ○, ∇ as ▽).
    for (int s = 0; s < kSecondClasses; ++s) {
        if (table.second[s].baseClass != -1) continue;
        const uint16_t code = table.second[s].entry.code;
        EXPECT_EQ(set.secondClassCodes[s], code) << s;
        bool sameShape = false;
        for (const ClassEntry& b : table.base) sameShape |= lenientGroup(b.code) == lenientGroup(code);
        bool hasTemplate = false;
        for (int d = 0; d < 96; ++d) hasTemplate |= set.secondMeans[static_cast<size_t>(s) * 96 + d] != 32767;
        EXPECT_NE(hasTemplate, sameShape) << utf8(code);
    }
}

TEST(ShippedDictionary, RecognisesRenderedText) {
    const std::string dir = NOKARI_TEST_DATA_DIR;
    if (!fileExists(dir + "/jpprint.dat")) GTEST_SKIP() << "no shipped dictionary";
    setenv("NOKARI_DATA_DIR", dir.c_str(), 1);
    const char32_t text[] = U"日本語の文字認識エンジンです。漢字かなＡＢＣ１２３";
    for (const char* font : {kIpaGothic, kIpaMincho}) {
        if (!fileExists(font)) continue;
        FontFace face(font, 0);
        for (int type : {3, 9}) {
            LibraryDescriptor desc{0, type};
            ASSERT_EQ(LoadJapaneseLibrary(&desc), 0);
            int right = 0, total = 0;
            for (const char32_t* p = text; *p; ++p) {
                PageSample page = makePage(face.render(*p, 32, Distortion{}), 2);
                page.request.engineType = type;
                RecogResult r;
                std::memset(&r, 0, sizeof r);
                ASSERT_EQ(RecogJapaneseChar(&page.request, &r), 0);
                ++total;
                right += r.codes[0] == *p;
                EXPECT_LE(r.scores[0], 254);
                EXPECT_GE(r.scores[0], 5);
            }
            EXPECT_GE(right, total - 1) << font << " type " << type;
            FreeJapaneseLibrary(&desc);
        }
    }
}
