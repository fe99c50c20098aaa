// mixed_direction_test.cpp - drawn pages that mix horizontal lines and
// vertical columns read with the direction found: each block in its own
// direction, in reading order; a page of one direction read as before.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "page_reader.h"
#include "rendered_pages.h"
#include "text_render.h"
#include "truth_recogniser.h"

namespace nokari::page {
namespace {

using testing::combined;
using testing::TruthRecogniser;

const char kGothic[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

RenderedPage draw(const std::vector<std::u32string>& lines, bool vertical) {
    RenderOptions o;
    o.fontPath = kGothic;
    o.pixelSize = 32;
    o.lineGap = 16;
    o.vertical = vertical;
    RenderedPage page;
    std::string error;
    EXPECT_TRUE(renderText(lines, o, &page, &error)) << error;
    return page;
}

ReadPage readFound(const RenderedPage& page, bool findDirection = true, bool vertical = false) {
    TruthRecogniser truth(page, 128);
    ReadOptions options;
    options.threshold = 128;
    options.findDirection = findDirection;
    options.vertical = vertical;
    ReadPage read;
    EXPECT_EQ(readGreyPage(page.image, options, truth, &read), kPageOk);
    return read;
}

// Each line's direction, "H" or "V", in reading order.
std::string directionsOf(const ReadPage& read) {
    std::string out;
    for (const ReadLine& line : read.lines) out += line.vertical ? "V" : "H";
    return out;
}

const std::vector<std::u32string> kColumns = {U"春の朝は早く起きて", U"山の上まで歩いた", U"とても気持ちがよかった",
                                               U"川のそばで休んだ"};
const std::vector<std::u32string> kLines = {U"今日は天気がよいので、", U"友達と公園へ行きました。",
                                             U"東京駅でコーヒーを買った。"};

TEST(MixedDirection, EachBlockIsReadInItsOwnDirectionInReadingOrder) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    const RenderedPage columns = draw(kColumns, true);
    const RenderedPage title = draw({U"山歩きの記録"}, false);
    const RenderedPage lines = draw(kLines, false);
    const RenderedPage side = draw({U"小さな川", U"春の山"}, true);
    const RenderedPage note = draw({U"今日は天気がよい。", U"公園へ行った。"}, false);
    struct Case {
        const char* name;
        RenderedPage page;
        bool vertical;
        std::string text;
        std::string directions;
    };
    const std::string columnText = "春の朝は早く起きて\n山の上まで歩いた\nとても気持ちがよかった\n川のそばで休んだ\n";
    const std::string lineText = "今日は天気がよいので、\n友達と公園へ行きました。\n東京駅でコーヒーを買った。\n";
    const Case cases[] = {
        // The title first, then the columns right to left.
        {"a title over columns", combined(title, columns, 0, title.image.height + 40), true,
         "山歩きの記録\n" + columnText, "HVVVV"},
        // The lines, then the sidebar to their right.
        {"lines with a sidebar", combined(lines, side, lines.image.width + 60, 0), false,
         lineText + "小さな川\n春の山\n", "HHHVV"},
        // Mostly columns: those on the right first, then the note to their left.
        {"columns with a note beside", combined(note, columns, note.image.width + 60, 0), true,
         columnText + "今日は天気がよい。\n公園へ行った。\n", "VVVVHH"},
    };
    for (const Case& c : cases) {
        const ReadPage read = readFound(c.page);
        EXPECT_EQ(read.vertical, c.vertical) << c.name;
        EXPECT_EQ(pageText(read), c.text) << c.name;
        EXPECT_EQ(directionsOf(read), c.directions) << c.name;
        // Every character's box is the drawn one, on the whole page.
        size_t matched = 0;
        for (const ReadLine& line : read.lines) {
            for (const ReadChar& rc : line.chars) {
                for (const RenderedChar& drawn : c.page.chars) matched += drawn.ink == rc.box ? 1 : 0;
            }
        }
        size_t read_chars = 0;
        for (const ReadLine& line : read.lines) read_chars += line.chars.size();
        EXPECT_EQ(matched, read_chars) << c.name;
        // Blocks count over the page, one direction each.
        for (size_t l = 1; l < read.lines.size(); ++l) {
            if (read.lines[l].vertical != read.lines[l - 1].vertical) {
                EXPECT_GT(read.lines[l].block, read.lines[l - 1].block) << c.name << " line " << l;
            }
        }
    }
}

TEST(MixedDirection, TheDirectionGivenReadsTheWholePageInIt) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    const RenderedPage title = draw({U"山歩きの記録"}, false);
    const RenderedPage page = combined(title, draw(kColumns, true), 0, title.image.height + 40);
    const ReadPage read = readFound(page, false, true);
    EXPECT_TRUE(read.vertical);
    EXPECT_EQ(directionsOf(read).find('H'), std::string::npos);
}

TEST(MixedDirection, APageOfOneDirectionReadsAsWithItsDirectionGiven) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    const RenderedPage lines = draw(kLines, false);
    const RenderedPage columns = draw(kColumns, true);
    struct Case {
        const char* name;
        RenderedPage page;
        bool vertical;
    };
    const Case cases[] = {
        {"lines", lines, false},
        {"columns", columns, true},
        {"two paragraphs far apart", combined(lines, lines, 0, lines.image.height + 60), false},
        {"two blocks of columns", combined(columns, columns, columns.image.width + 80, 0), true},
    };
    for (const Case& c : cases) {
        const ReadPage found = readFound(c.page);
        const ReadPage given = readFound(c.page, false, c.vertical);
        EXPECT_EQ(found.vertical, c.vertical) << c.name;
        ASSERT_EQ(found.lines.size(), given.lines.size()) << c.name;
        for (size_t l = 0; l < found.lines.size(); ++l) {
            EXPECT_EQ(found.lines[l].box, given.lines[l].box) << c.name << " line " << l;
            EXPECT_EQ(found.lines[l].block, given.lines[l].block) << c.name << " line " << l;
            EXPECT_EQ(found.lines[l].vertical, c.vertical) << c.name << " line " << l;
            ASSERT_EQ(found.lines[l].chars.size(), given.lines[l].chars.size()) << c.name << " line " << l;
            for (size_t k = 0; k < found.lines[l].chars.size(); ++k) {
                EXPECT_EQ(found.lines[l].chars[k].box, given.lines[l].chars[k].box) << c.name;
                EXPECT_EQ(found.lines[l].chars[k].code, given.lines[l].chars[k].code) << c.name;
            }
        }
    }
}

}  // namespace
}  // namespace nokari::page
