// Tests of the host-side dictionary file library and of the fixture sets
// built on it: byte order and offsets on disk, round trips, errors naming the
// file, and the content rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

#include "dictionary/data_layout.h"
#include "dictionary_files.h"
#include "fixture_dictionary.h"

namespace {

namespace L = nokari::layout;
using nokari::dictio::checkDictionarySet;
using nokari::dictio::DictionarySet;
using nokari::dictio::UserDictionary;
using nokari::test_support::fixtureDictionarySet;
using nokari::test_support::fixtureUserDictionary;
using nokari::test_support::FixtureDataDir;

uint32_t le32(const std::vector<uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t le16(const std::vector<uint8_t>& b, std::size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
uint32_t floatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

template <class T>
void expectMessageNames(const std::function<void()>& action, const std::string& name) {
    try {
        action();
        ADD_FAILURE() << "no exception; expected one naming " << name;
    } catch (const T& error) {
        EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
    }
}

TEST(DictionaryFiles, WritesLittleEndianBlocksAtTheirOffsets) {
    DictionarySet set = fixtureDictionarySet(7);
    set.classCodes[1] = 0x1234;
    set.secondClassCodes[0] = 0xABCD;
    set.clusterStart[199] = 0x0102;
    set.projectionMatrix[0] = 1.0f;
    set.classMeans[0] = -2;
    set.eigenVectors.back() = -128;
    set.mqdfWeights[0] = -0.5f;
    set.commonVariance = 3.25f;
    set.auxiliaryTables[L::kAuxiliaryTableLength] = 2.0f;  // first value of table 1
    set.secondMeans.back() = 0x7EDC;
    FixtureDataDir dir(set);

    const auto code = dir.readBytes(L::code_file::kName);
    ASSERT_EQ(code.size(), L::code_file::kBytes);
    EXPECT_EQ(code[2], 0x34);
    EXPECT_EQ(code[3], 0x12);
    EXPECT_EQ(le16(code, L::code_file::kSecondClassCodes.offset), 0xABCD);

    const auto tree = dir.readBytes(L::tree_file::kName);
    ASSERT_EQ(tree.size(), L::tree_file::kBytes);
    EXPECT_EQ(le16(tree, L::tree_file::kBytes - 2), 0x0102);

    const auto print = dir.readBytes(L::print_file::kName);
    ASSERT_EQ(print.size(), L::print_file::kBytes);
    EXPECT_EQ(le32(print, 0), 0x3F800000u);
    EXPECT_EQ(le16(print, L::print_file::kClassMeans.offset), 0xFFFE);
    EXPECT_EQ(print[L::print_file::kMqdfWeights.offset - 1], 0x80);
    EXPECT_EQ(le32(print, L::print_file::kMqdfWeights.offset), floatBits(-0.5f));
    EXPECT_EQ(le32(print, L::print_file::kCommonVariance.offset), floatBits(3.25f));

    const auto aux = dir.readBytes(L::aux_file::kName);
    ASSERT_EQ(aux.size(), L::aux_file::kBytes);
    EXPECT_EQ(le32(aux, L::aux_file::kTables[1].offset), floatBits(2.0f));

    const auto second = dir.readBytes(L::second_file::kName);
    ASSERT_EQ(second.size(), L::second_file::kBytes);
    EXPECT_EQ(le16(second, L::second_file::kBytes - 2), 0x7EDC);

    const DictionarySet back = nokari::dictio::readDictionaryFiles(dir.path());
    EXPECT_EQ(back.classCodes, set.classCodes);
    EXPECT_EQ(back.secondClassCodes, set.secondClassCodes);
    EXPECT_EQ(back.clusterCentres, set.clusterCentres);
    EXPECT_EQ(back.clusterMembers, set.clusterMembers);
    EXPECT_EQ(back.clusterStart, set.clusterStart);
    EXPECT_EQ(back.projectionMatrix, set.projectionMatrix);
    EXPECT_EQ(back.classMeans, set.classMeans);
    EXPECT_EQ(back.eigenVectors, set.eigenVectors);
    EXPECT_EQ(back.mqdfWeights, set.mqdfWeights);
    EXPECT_EQ(floatBits(back.commonVariance), floatBits(set.commonVariance));
    EXPECT_EQ(back.auxiliaryTables, set.auxiliaryTables);
    EXPECT_EQ(back.secondMeans, set.secondMeans);
}

TEST(DictionaryFiles, SizeMismatchAndShortFilesNameTheFile) {
    DictionarySet set = fixtureDictionarySet(1);
    set.mqdfWeights.pop_back();
    FixtureDataDir dir;
    expectMessageNames<std::runtime_error>([&] { nokari::dictio::writeDictionaryFiles(set, dir.path()); },
                                           "jpprint.dat");
    dir.truncate(L::tree_file::kName, L::tree_file::kBytes - 1);
    expectMessageNames<std::runtime_error>([&] { nokari::dictio::readDictionaryFiles(dir.path()); },
                                           "jptree.dat");
    dir.remove(L::aux_file::kName);
    dir.truncate(L::tree_file::kName, L::tree_file::kBytes);
    expectMessageNames<std::runtime_error>([&] { nokari::dictio::readDictionaryFiles(dir.path()); },
                                           "jpserht.dat");
}

TEST(UserDictionaryFile, PadsCodesAndRoundTrips) {
    FixtureDataDir dir;
    const UserDictionary user = fixtureUserDictionary(3, 5);
    dir.writeUser(user);
    const auto bytes = dir.readBytes(L::user_file::kName);
    ASSERT_EQ(bytes.size(), 2048u + 960u);
    EXPECT_EQ(le16(bytes, 8), 0xE004);
    EXPECT_EQ(le16(bytes, 10), 0xFFFF);
    EXPECT_EQ(le16(bytes, 2046), 0xFFFF);
    EXPECT_EQ(le16(bytes, 2048), static_cast<uint16_t>(user.means[0]));

    const UserDictionary back = nokari::dictio::readUserDictionary(dir.file(L::user_file::kName));
    EXPECT_EQ(back.codes, user.codes);
    EXPECT_EQ(back.means, user.means);

    // Full table: no end marker at all, 1024 templates.
    const UserDictionary full = fixtureUserDictionary(4, 1024);
    dir.writeUser(full);
    EXPECT_EQ(dir.readBytes(L::user_file::kName).size(), L::user_file::bytes(1024));
    EXPECT_EQ(nokari::dictio::readUserDictionary(dir.file(L::user_file::kName)).codes.size(), 1024u);
    dir.truncate(L::user_file::kName, L::user_file::bytes(1024) - 1);
    expectMessageNames<std::runtime_error>(
        [&] { nokari::dictio::readUserDictionary(dir.file(L::user_file::kName)); }, "jpuser.dat");
}

TEST(UserDictionaryFile, RejectsWhatTheFileCannotHold) {
    FixtureDataDir dir;
    UserDictionary tooMany = fixtureUserDictionary(1, 1025);
    EXPECT_THROW(dir.writeUser(tooMany), std::runtime_error);
    UserDictionary endCode = fixtureUserDictionary(1, 2);
    endCode.codes[1] = 0xFFFF;
    EXPECT_THROW(dir.writeUser(endCode), std::runtime_error);
    UserDictionary shortMeans = fixtureUserDictionary(1, 2);
    shortMeans.means.pop_back();
    EXPECT_THROW(dir.writeUser(shortMeans), std::runtime_error);
}

TEST(FixtureSet, IsValidDeterministicAndHoldsEveryClassOnce) {
    const DictionarySet& set = fixtureDictionarySet(1);
    EXPECT_EQ(checkDictionarySet(set), "");
    EXPECT_EQ(set.classMeans, fixtureDictionarySet(1).classMeans);
    EXPECT_NE(set.classMeans, fixtureDictionarySet(2).classMeans);
    std::vector<int> seen(L::kClassCount, 0);
    for (uint32_t c = 0; c < L::kClusterCount; ++c) {
        for (uint32_t i = static_cast<uint32_t>(set.clusterStart[c]); set.clusterMembers[i] != 0xFFFF; ++i) {
            ++seen[set.clusterMembers[i]];
        }
    }
    for (uint32_t i = 0; i < L::kClassCount; ++i) ASSERT_EQ(seen[i], 1) << "class " << i;
    std::vector<uint16_t> codes(set.classCodes);
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end());
    EXPECT_EQ(set.classCodes[0], 0x3041);  // hiragana among the classes
}

struct ContentCase {
    const char* name;
    std::function<void(DictionarySet&)> spoil;
    const char* expected;  // part of the message
};

void PrintTo(const ContentCase& c, std::ostream* out) { *out << c.name; }

class ContentRules : public ::testing::TestWithParam<ContentCase> {};

TEST_P(ContentRules, NamesWhatIsWrong) {
    DictionarySet set = fixtureDictionarySet(1);
    GetParam().spoil(set);
    const std::string message = checkDictionarySet(set);
    EXPECT_NE(message.find(GetParam().expected), std::string::npos) << "message: " << message;
}

// A tree whose cluster 0 lists `count` members read from slot 0 on, the
// rest of the table keeping valid lists behind it.
void bigFirstCluster(DictionarySet& set, uint32_t count, uint16_t member) {
    std::fill(set.clusterMembers.begin(), set.clusterMembers.end(), 0xFFFF);
    for (uint32_t i = 0; i < count; ++i) set.clusterMembers[i] = member;
    for (uint32_t c = 0; c < L::kClusterCount; ++c) set.clusterStart[c] = static_cast<int16_t>(c == 0 ? 0 : count);
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, ContentRules,
    ::testing::Values(
        ContentCase{"ShortVector", [](DictionarySet& s) { s.classMeans.pop_back(); }, "classMeans"},
        ContentCase{"EndCodeAmongClassCodes", [](DictionarySet& s) { s.classCodes[3267] = 0xFFFF; },
                    "classCodes[3267]"},
        ContentCase{"EndCodeAmongSecondCodes", [](DictionarySet& s) { s.secondClassCodes[3393] = 0xFFFF; },
                    "secondClassCodes[3393]"},
        ContentCase{"NegativeStart", [](DictionarySet& s) { s.clusterStart[5] = -1; }, "cluster 5"},
        ContentCase{"StartPastTable", [](DictionarySet& s) { s.clusterStart[0] = 3468; }, "outside"},
        ContentCase{"ListRunsOffTable",
                    [](DictionarySet& s) {
                        s.clusterMembers[3467] = 1;
                        s.clusterStart[199] = 3467;
                    },
                    "not ended"},
        ContentCase{"ClusterOf2469", [](DictionarySet& s) { bigFirstCluster(s, 2469, 0); }, "2468"}),
    [](const ::testing::TestParamInfo<ContentCase>& info) { return std::string(info.param.name); });

TEST(ContentRulesLimits, AllowSkippedMembersAndTheLargestCluster) {
    DictionarySet set = fixtureDictionarySet(1);
    bigFirstCluster(set, 2468, 0);
    EXPECT_EQ(checkDictionarySet(set), "");
    // Members of 3268 or more are skipped by recognition, so they neither
    // count toward the limit nor make the tree invalid.
    bigFirstCluster(set, 3000, 3268);
    EXPECT_EQ(checkDictionarySet(set), "");
}

}  // namespace
