// cli_end_to_end_test.cpp - the nokari command through its binary: usage,
// every bad input with its message and exit code, JSON shape, several files,
// every page of a multi-page TIFF, and the example pages read to their true
// text (with trained dictionaries).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "command_run.h"
#include "fixture_dictionary.h"
#include "nokari_page.h"
#include "rendered_pages.h"
#include "text_render.h"
#include "tiff_pages.h"

namespace {

using nlohmann::json;
using nokari::test_support::FixtureDataDir;

// The binary, the example pages and the trained dictionaries come from macros, so their places are
// fixed when the test is compiled. Only the fixture dictionaries and the files of a test are made
// at run time.
const std::string kBinary = NOKARI_CLI_BINARY;
const std::string kExamples = NOKARI_EXAMPLES_DIR;
const std::string kTrainedData = NOKARI_TRAINED_DATA_DIR;

using nokari::test_support::exitCodeOf;
using nokari::test_support::Outcome;
using nokari::test_support::quote;
using nokari::test_support::slurp;

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/nokari-cli-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf " + quote(dir_)).c_str()); }

    // Runs the command with `dataDir` as NOKARI_DATA_DIR ("" keeps the
    // environment as the test has it), standard output into `out` (""
    // into a file of the test, read back into Outcome::out).
    Outcome run(const std::vector<std::string>& args, const std::string& dataDir = "", const std::string& out = "") {
        std::string command = "cd " + quote(dir_) + " && ";
        if (!dataDir.empty()) command += "NOKARI_DATA_DIR=" + quote(dataDir) + " ";
        command += quote(kBinary);
        for (const std::string& a : args) command += " " + quote(a);
        command += " >" + quote(out.empty() ? dir_ + "/stdout" : out) + " 2>" + quote(dir_ + "/stderr") + " </dev/null";
        const int status = std::system(command.c_str());
        Outcome r;
        r.exitCode = exitCodeOf(status);
        if (out.empty()) r.out = slurp(dir_ + "/stdout");
        r.err = slurp(dir_ + "/stderr");
        return r;
    }
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string p = dir_ + "/" + name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::string png(const std::string& name, int32_t width, int32_t height, uint8_t value) {
        nokari::page::GreyImage g;
        g.width = width;
        g.height = height;
        g.pixels.assign(static_cast<size_t>(width) * height, value);
        std::string error;
        const std::string p = dir_ + "/" + name;
        EXPECT_TRUE(nokari::page::writeGreyPng(g, p, &error)) << error;
        return p;
    }

    std::string dir_;
};

// Built from kExamples while the globals are initialised, which happens from top to bottom within
// a file, so it must stay below that definition.
const std::string kPage = kExamples + "/horizontal-page.png";

TEST_F(Cli, HelpAndUsageErrors) {
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* needle : {"nokari char IMAGE", "nokari read IMAGE...", "--vertical", "--json", "Exit codes"}) {
        EXPECT_NE(help.out.find(needle), std::string::npos) << needle;
    }
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"frobnicate"},
        {"read"},
        {"read", kPage, "--type", "5"},
        {"read", kPage, "--threshold", "300"},
        {"read", kPage, "--json", "--text"},
        {"read", kPage, "--bogus"},
        {"read", kPage, "-j", "0"},
        {"read", kPage, "-j", "x"},
        {"read", kPage, "-j1025"},
        {"read", kPage, "--jobs"},
        {"char", kPage, "-j", "2"},
        {"char", kPage, "--box", "5,5,2,2"},
        {"char", kPage, "--box", "1,2,3"},
        {"char", kPage, kPage},
        {"char", kPage, "--box", "0,0,100000,10"},
        {"char", kPage, "--box", "0,0,5000,10"},  // outside the image
    };
    for (const std::vector<std::string>& args : bad) {
        const Outcome r = run(args, "/nonexistent");
        std::string joined;
        for (const std::string& a : args) joined += a + " ";
        EXPECT_EQ(r.exitCode, 2) << joined << r.err;
        EXPECT_EQ(r.err.rfind("nokari: ", 0), 0u) << joined << r.err;
    }
}

// A full disk loses the text: the command says so and exits 11, whatever
// it was printing.
TEST_F(Cli, AFailedWriteToStandardOutputIsReported) {
    struct stat full;
    if (stat("/dev/full", &full) != 0) GTEST_SKIP() << "no /dev/full";
    FixtureDataDir data;
    // The language model beside the dictionaries, so that reading warns of nothing.
    std::ofstream(data.file("nokari-lm.bin"), std::ios::binary) << slurp(kTrainedData + "/nokari-lm.bin");
    const std::vector<std::vector<std::string>> commands = {
        {"read", kPage},
        {"read", "--json", kPage},
        {"read", kPage, kPage},
        {"read", "-j", "4", kPage, kPage, kPage, kPage, kPage},
        {"char", "--box", "0,0,60,60", kPage},
        {"char", "--json", kPage},
        {"--help"},
        {"read", kPage, "--help"},
        {"--version"},
    };
    for (const std::vector<std::string>& args : commands) {
        const Outcome r = run(args, data.path(), "/dev/full");
        std::string joined;
        for (const std::string& a : args) joined += a + " ";
        EXPECT_EQ(r.exitCode, 11) << joined << r.err;
        EXPECT_EQ(r.err, "nokari: cannot write to standard output: No space left on device\n") << joined;
    }
}

TEST_F(Cli, BadImagesGiveTheirMessageAndExitCode) {
    const std::string whole = slurp(kPage);
    struct Case {
        const char* name;
        std::string path;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"missing", dir_ + "/absent.png", 3, "cannot open"},
        {"folder", dir_, 3, "directory"},
        {"empty", file("empty.png", ""), 4, "empty"},
        {"truncated png", file("cut.png", whole.substr(0, whole.size() / 2)), 4, "truncated"},
        {"truncated pgm", file("cut.pgm", "P5\n100 100\n255\nabc"), 4, "truncated"},
        {"gif", file("photo.gif", "GIF89a"), 5, "unsupported image format (GIF)"},
        {"text", file("notes.png", "not an image"), 5, "unsupported"},
        {"too wide", png("wide.png", 30001, 1, 255), 6, "beyond the limit"},
        {"too many pixels", file("huge.pgm", "P5\n20000 20000\n255\n"), 6, "beyond the limit"},
        {"blank", png("white.png", 64, 32, 255), 7, "blank"},
        {"uniform grey", png("grey.png", 64, 32, 128), 7, "blank"},
    };
    for (const Case& c : cases) {
        for (const char* command : {"read", "char"}) {
            // The image is judged before the dictionaries are looked for.
            const Outcome r = run({command, c.path}, "/nonexistent");
            EXPECT_EQ(r.exitCode, c.exitCode) << command << " " << c.name << ": " << r.err;
            EXPECT_NE(r.err.find("nokari: " + c.path + ": "), std::string::npos) << c.name << ": " << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
            EXPECT_TRUE(r.out.empty()) << c.name;
        }
    }
    // A box without ink in an inked page.
    const Outcome box = run({"char", kPage, "--box", "0,0,5,5"}, "/nonexistent");
    EXPECT_EQ(box.exitCode, 7) << box.err;
    EXPECT_NE(box.err.find("no ink in the box"), std::string::npos) << box.err;
}

TEST_F(Cli, MissingOrBrokenDictionariesNameTheFileAndTheFix) {
    {
        // An absent folder fails on a particular file, and the message must give its full path and
        // the variable to set.
        const Outcome r = run({"read", kPage}, dir_ + "/nowhere");
        EXPECT_EQ(r.exitCode, 8) << r.err;
        EXPECT_NE(r.err.find(dir_ + "/nowhere/jpcode.uni"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("set NOKARI_DATA_DIR"), std::string::npos) << r.err;
    }
    {
        FixtureDataDir data;
        // Only one dictionary is taken away, so the two runs below show which recognition type
        // needs it: the default run succeeds and type 9 fails.
        data.remove("jpprint2.dat");
        const Outcome base = run({"char", kPage, "--box", "16,16,60,60"}, data.path());
        EXPECT_EQ(base.exitCode, 0) << base.err;  // type 3 does not need it
        const Outcome second = run({"read", kPage, "--type", "9"}, data.path());
        EXPECT_EQ(second.exitCode, 8) << second.err;
        EXPECT_NE(second.err.find(data.file("jpprint2.dat")), std::string::npos) << second.err;
    }
    {
        FixtureDataDir data;
        // A dictionary that exists but cannot be used gives 9, whereas an absent one gives 8.
        data.truncate("jpprint.dat", 1000);
        const Outcome r = run({"read", kPage}, data.path());
        EXPECT_EQ(r.exitCode, 9) << r.err;
        EXPECT_NE(r.err.find(data.file("jpprint.dat") + " is too short"), std::string::npos) << r.err;
    }
    {
        nokari::test_support::DictionarySet broken = nokari::test_support::fixtureDictionarySet(1);
        // A single bad entry in an otherwise complete set. The exit code is the same as for a
        // short file, but the message must say malformed.
        broken.classCodes[7] = 0xFFFF;
        FixtureDataDir data(broken);
        const Outcome r = run({"read", kPage}, data.path());
        EXPECT_EQ(r.exitCode, 9) << r.err;
        EXPECT_NE(r.err.find("malformed"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("NOKARI_DATA_DIR"), std::string::npos) << r.err;
    }
}

// The file at fault is named, with its path as given, whatever stands in
// its place; a user file that cannot be opened is left out with a warning.
TEST_F(Cli, DictionaryMessagesNameTheFileAtFaultAsGiven) {
    struct Case {
        const char* name;
        std::function<void(const std::string& folder)> spoil;
        int exitCode;
        const char* file;
        const char* says;
    };
    auto replace = [](const std::string& path, bool fifo) {
        std::remove(path.c_str());
        ASSERT_EQ(fifo ? mkfifo(path.c_str(), 0600) : mkdir(path.c_str(), 0700), 0) << path;
    };
    auto cut = [](const std::string& path, size_t bytes) {
        std::string content = slurp(path);
        content.resize(bytes);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    };
    const Case cases[] = {
        {"jpcode.uni a directory", [&](const std::string& d) { replace(d + "/jpcode.uni", false); }, 8, "jpcode.uni",
         " (it is a directory); the dictionaries are looked up in"},
        {"jptree.dat a FIFO", [&](const std::string& d) { replace(d + "/jptree.dat", true); }, 8, "jptree.dat",
         " (it is not a regular file); the dictionaries are looked up in"},
        {"jptree.dat short", [&](const std::string& d) { cut(d + "/jptree.dat", 100); }, 9, "jptree.dat",
         " is too short (100 bytes, needs 15336)"},
        {"jpuser.dat short of its templates",
         [&](const std::string& d) { std::ofstream(d + "/jpuser.dat", std::ios::binary) << std::string(3000, '\0'); },
         9, "jpuser.dat", " is too short (3000 bytes; its 1024 codes need 198656); remove it"},
        {"jpuser.dat short of its code list",
         [&](const std::string& d) { std::ofstream(d + "/jpuser.dat", std::ios::binary) << std::string(100, '\0'); },
         9, "jpuser.dat", " is too short (100 bytes, its code list needs 2048)"},
        {"jpuser.dat a directory", [&](const std::string& d) { replace(d + "/jpuser.dat", false); }, 0, "jpuser.dat",
         " cannot be opened (it is a directory); reading without it"},
        {"jpuser.dat a FIFO", [&](const std::string& d) { replace(d + "/jpuser.dat", true); }, 0, "jpuser.dat",
         " cannot be opened (it is not a regular file); reading without it"},
    };
    for (const char* folderName : {"dict", "dict-\xff\xfe-not-utf8"}) {
        for (const Case& c : cases) {
            FixtureDataDir fixture;
            const std::string folder = dir_ + "/" + folderName;
            std::system(("rm -rf " + quote(folder) + " && cp -r " + quote(fixture.path()) + " " + quote(folder)).c_str());
            c.spoil(folder);
            const Outcome r = run({"char", kPage, "--box", "16,16,60,60"}, folder);
            EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
            EXPECT_NE(r.err.find(folder + "/" + c.file + c.says), std::string::npos) << c.name << ": " << r.err;
        }
    }
}

// With valid (untrained) dictionaries the text is meaningless, but the shape
// of the answers is the same as with trained ones.
TEST_F(Cli, JsonHasTheDocumentedFields) {
    FixtureDataDir data;
    // The second file does not exist, so this run covers a good page and a failed one in the same
    // document. The exit code is 3, yet the output must still be complete JSON.
    const Outcome r = run({"read", "--json", kPage, dir_ + "/absent.png"}, data.path());
    EXPECT_EQ(r.exitCode, 3) << r.err;
    const json doc = json::parse(r.out);
    ASSERT_EQ(doc["pages"].size(), 2u);
    const json& page = doc["pages"][0];
    EXPECT_EQ(page["file"], kPage);
    EXPECT_GT(page["width"].get<int>(), 0);
    EXPECT_GT(page["height"].get<int>(), 0);
    EXPECT_EQ(page["vertical"], false);
    EXPECT_GT(page["threshold"].get<int>(), 0);
    ASSERT_EQ(page["lines"].size(), 4u);
    std::string text;
    for (const json& line : page["lines"]) {
        ASSERT_EQ(line["box"].size(), 4u);
        std::string lineText;
        ASSERT_GT(line["chars"].size(), 0u);
        for (const json& c : line["chars"]) {
            ASSERT_EQ(c["box"].size(), 4u);
            // Strictly less, so a character box always has some width and height.
            EXPECT_LT(c["box"][0].get<int>(), c["box"][2].get<int>());
            EXPECT_LT(c["box"][1].get<int>(), c["box"][3].get<int>());
            lineText += c["text"].get<std::string>();
            EXPECT_EQ(c["code"].get<std::string>().rfind("U+", 0), 0u);
            EXPECT_TRUE(c["choice"].is_string());
            for (const json& k : c["candidates"]) {
                EXPECT_TRUE(k["text"].is_string());
                EXPECT_TRUE(k["code"].is_string());
                EXPECT_GE(k["score"].get<int>(), 0);
                EXPECT_LE(k["score"].get<int>(), 254);
            }
            EXPECT_TRUE(c["fourthGapFlag"] == 0 || c["fourthGapFlag"] == 1);
            EXPECT_TRUE(c["secondGapFlag"] == 0 || c["secondGapFlag"] == 1);
        }
        // The text is stored at three levels that must agree: a line is its characters joined
        // without separators, and the page is its lines, each ended by a newline, the last one
        // included.
        EXPECT_EQ(line["text"], lineText);
        text += lineText + "\n";
    }
    EXPECT_EQ(page["text"], text);
    EXPECT_EQ(doc["pages"][1]["file"], dir_ + "/absent.png");
    // A failed file keeps its place in the list, with an error object that carries the exit code
    // it would have given alone.
    EXPECT_EQ(doc["pages"][1]["error"]["exit"], 3);

    // The char command answers with one bare object, not with a list of pages, and repeats the box
    // it was given.
    const Outcome one = run({"char", "--json", kPage, "--box", "16,16,60,60", "--vertical"}, data.path());
    EXPECT_EQ(one.exitCode, 0) << one.err;
    const json c = json::parse(one.out);
    EXPECT_EQ(c["box"], json::array({16, 16, 60, 60}));
    EXPECT_EQ(c["vertical"], true);
    EXPECT_GE(c["candidates"].size(), 1u);
    EXPECT_TRUE(c.contains("fourthGapFlag") && c.contains("secondGapFlag"));
}

TEST_F(Cli, SeveralFilesAreAllTriedAndTheFirstFailureIsReported) {
    FixtureDataDir data;
    const std::string blank = png("white.png", 40, 40, 255);
    // The absent file would give 3 and the blank one 7. The absent one comes first, so 3 is the
    // code of the whole run.
    const Outcome r = run({"read", "--progress", kPage, dir_ + "/absent.png", blank, kPage}, data.path());
    EXPECT_EQ(r.exitCode, 3) << r.err;
    // The same page is listed first and last. The first and the last match of its header differ
    // only if it was printed at least twice, so the page after the two failures was read too.
    EXPECT_NE(r.out.find("==> " + kPage + " <=="), r.out.rfind("==> " + kPage + " <==")) << r.out;
    EXPECT_NE(r.err.find("absent.png: cannot open"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("white.png: blank page"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[4/4]"), std::string::npos) << r.err;
}

// Pages with ink but no text are blank pages that say what they hold: a
// threshold above every grey makes the whole page ink (it used to read as a
// row of ■ with exit 0), and a page of 1-pixel stripes is rules (it used to
// be "no ink found").
TEST_F(Cli, PagesOfInkWithoutTextAreBlankAndSayWhatTheyHold) {
    FixtureDataDir data;
    nokari::page::GreyImage stripes;
    stripes.width = 2000;
    stripes.height = 300;
    for (int32_t y = 0; y < stripes.height; ++y) {
        stripes.pixels.insert(stripes.pixels.end(), static_cast<size_t>(stripes.width), y % 2 == 0 ? 0 : 255);
    }
    std::string error;
    const std::string striped = dir_ + "/stripes.png";
    ASSERT_TRUE(nokari::page::writeGreyPng(stripes, striped, &error)) << error;
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"read", kPage, "--threshold", "256"}, "blank page: every pixel is ink"},
        {{"read", striped}, "blank page: only rules and frames"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.args, data.path());
        EXPECT_EQ(r.exitCode, 7) << c.message << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

// Pages of `width` x 40 pixels with a row of black blocks, told apart by
// their widths.
nokari::page::GreyImage blockPage(int32_t width) {
    nokari::page::GreyImage g;
    g.width = width;
    g.height = 40;
    g.pixels.assign(static_cast<size_t>(width) * 40, 255);
    // Blocks are 20 pixels wide, start every 28 and keep 8 pixels clear on the right. Width 120
    // holds four of them, at 8, 36, 64 and 92; width 160 holds five and width 200 six.
    for (int32_t x0 = 8; x0 + 20 <= width - 8; x0 += 28) {
        for (int32_t y = 10; y < 30; ++y) {
            for (int32_t x = x0; x < x0 + 20; ++x) g.pixels[static_cast<size_t>(y) * width + x] = 0;
        }
    }
    return g;
}

// Three block pages (120, 160 and 200 wide) in `dir`/three.tif, the second
// a 1-bit page, and a copy whose second page lost its image size.
struct TiffPages {
    std::string whole;
    std::string damaged;
};

TiffPages threeTiffPages(const std::string& dir) {
    TiffPages out{dir + "/three.tif", dir + "/damaged.tif"};
    EXPECT_TRUE(nokari::page::testing::writeTiffPages(out.whole, {blockPage(120), blockPage(160), blockPage(200)},
                                                      {false, true, false}));
    std::string bytes = slurp(out.whole);
    nokari::page::testing::removeTiffImageSize(bytes, nokari::page::testing::tiffDirectoryOffsets(bytes).at(1));
    std::ofstream(out.damaged, std::ios::binary) << bytes;
    return out;
}

size_t countOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    // Counts matches that do not overlap, since the search goes on behind each one. The part must
    // not be empty, or the position would never advance.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

TEST_F(Cli, EveryPageOfAMultiPageTiffIsReadAndADamagedPageFailsAlone) {
    FixtureDataDir data;
    const TiffPages tiff = threeTiffPages(dir_);
    const std::string& three = tiff.whole;
    const std::string& damaged = tiff.damaged;

    const Outcome listed = run({"read", "--json", three, kPage}, data.path());
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const json pages = json::parse(listed.out)["pages"];
    ASSERT_EQ(pages.size(), 4u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(pages[k]["file"], three);
        EXPECT_EQ(pages[k]["page"], k + 1);
        EXPECT_EQ(pages[k]["width"], 120 + 40 * k);
        EXPECT_FALSE(pages[k]["lines"].empty()) << k;
    }
    EXPECT_EQ(pages[3]["file"], kPage);
    EXPECT_EQ(pages[3]["page"], 1);

    // Plain text: a form feed before every page after the first, the
    // header once per file.
    const Outcome one = run({"read", three}, data.path());
    ASSERT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(countOf(one.out, "\f"), 2u) << one.out;
    EXPECT_NE(one.out[0], '\f');
    const Outcome two = run({"read", "--progress", three, kPage}, data.path());
    ASSERT_EQ(two.exitCode, 0) << two.err;
    EXPECT_EQ(countOf(two.out, "==> " + three + " <==\n"), 1u) << two.out;
    EXPECT_EQ(countOf(two.out, "\f"), 2u) << two.out;
    EXPECT_GT(two.out.find("==> " + kPage + " <=="), two.out.rfind('\f')) << two.out;
    EXPECT_NE(two.err.find("[1/2] " + three + " page 3/3"), std::string::npos) << two.err;

    // The damaged second page: an error for it, the third still read, and
    // the third page still after the second form feed.
    const Outcome bad = run({"read", "--json", damaged}, data.path());
    EXPECT_EQ(bad.exitCode, 4) << bad.err;
    EXPECT_NE(bad.err.find("nokari: " + damaged + ": page 2 of 3: malformed TIFF"), std::string::npos) << bad.err;
    const json badPages = json::parse(bad.out)["pages"];
    ASSERT_EQ(badPages.size(), 3u);
    EXPECT_EQ(badPages[0]["width"], 120);
    EXPECT_EQ(badPages[1]["page"], 2);
    EXPECT_EQ(badPages[1]["error"]["exit"], 4);
    EXPECT_EQ(badPages[2]["page"], 3);
    EXPECT_EQ(badPages[2]["width"], 200);
    const Outcome badText = run({"read", damaged}, data.path());
    EXPECT_EQ(badText.exitCode, 4) << badText.err;
    EXPECT_EQ(countOf(badText.out, "\f"), 2u) << badText.out;
    EXPECT_NE(badText.out.find("\f\f"), std::string::npos) << badText.out;

    // char keeps to the first page.
    const Outcome c = run({"char", "--json", three}, data.path());
    ASSERT_EQ(c.exitCode, 0) << c.err;
    EXPECT_EQ(json::parse(c.out)["box"], json::array({0, 0, 120, 40}));
}

// Reading on several threads changes nothing a user sees: the same output,
// messages and exit code as one thread, for pages that fail (missing,
// blank, a damaged TIFF page) between pages that are read.
TEST_F(Cli, SeveralJobsGiveTheOutputOfOne) {
    FixtureDataDir data;
    const TiffPages tiff = threeTiffPages(dir_);
    const std::string& three = tiff.whole;
    const std::string& damaged = tiff.damaged;
    const std::string blank = png("white.png", 40, 40, 255);
    const std::string vertical = kExamples + "/vertical-page.png";
    const std::vector<std::string> files = {kPage, three, dir_ + "/absent.png", blank, damaged, vertical, kPage,
                                            kExamples + "/horizontal-line.png", three, kPage};
    const std::vector<std::vector<std::string>> modes = {
        {"--progress"}, {"--json"}, {"--format", "tsv"}, {"--pages", "2-"}, {"--overlay", dir_ + "/o.png"}};
    for (const std::vector<std::string>& mode : modes) {
        std::vector<Outcome> outcomes;
        std::vector<std::string> overlays;
        for (const char* jobs : {"1", "4"}) {
            std::vector<std::string> args = {"read", "-j", jobs};
            args.insert(args.end(), mode.begin(), mode.end());
            args.insert(args.end(), files.begin(), files.end());
            outcomes.push_back(run(args, data.path()));
            overlays.push_back(slurp(dir_ + "/o-3.png") + slurp(dir_ + "/o-12.png"));
        }
        EXPECT_NE(outcomes[0].exitCode, 0) << mode[0];
        EXPECT_EQ(outcomes[0].exitCode, outcomes[1].exitCode) << mode[0];
        EXPECT_TRUE(outcomes[0].out == outcomes[1].out) << mode[0] << ": the output differs";
        EXPECT_EQ(outcomes[0].err, outcomes[1].err) << mode[0];
        EXPECT_TRUE(overlays[0] == overlays[1]) << mode[0] << ": the overlays differ";
    }
    // Standard input, read among other files.
    std::vector<std::string> piped;
    for (const char* jobs : {"1", "4"}) {
        const std::string command = "cat " + quote(vertical) + " | NOKARI_DATA_DIR=" + quote(data.path()) + " " +
                                    quote(kBinary) + " read --json -j " + jobs + " " + quote(kPage) + " - " +
                                    quote(vertical) + " >" + quote(dir_ + "/piped") + " 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        piped.push_back(slurp(dir_ + "/piped"));
    }
    EXPECT_TRUE(piped[0] == piped[1]) << "the output differs";
    EXPECT_EQ(json::parse(piped[0])["pages"][1]["file"], "-");
}

// The look-alike pairs that neither a box nor a simple rule can always tell.
bool indistinguishable(char32_t a, char32_t b) {
    static const std::u32string kPairs[] = {U"ロ口", U"カ力", U"ニ二", U"エ工", U"タ夕", U"ト卜", U"ハ八",
                                            U"ヘへ", U"ベべ", U"ペぺ", U"ー一"};
    // Each entry holds exactly two characters and is tried both ways round, so it does not matter
    // which of them was read and which was expected.
    for (const std::u32string& p : kPairs) {
        if ((a == p[0] && b == p[1]) || (a == p[1] && b == p[0])) return true;
    }
    return false;
}

TEST_F(Cli, ATiffBeyondThePageLimitIsReadToTheLimitAndSaysSo) {
    FixtureDataDir data;
    const std::string many =
        file("many.tif", nokari::page::testing::twoPixelTiffPages(NOKARI_IMAGE_MAX_PAGES + 1, false));
    const Outcome r = run({"read", many}, data.path());
    EXPECT_EQ(r.exitCode, 7);  // the first failure: page 1 is blank
    EXPECT_NE(r.err.find("many.tif: page 10000 of 10000: blank page"), std::string::npos) << r.err.substr(0, 300);
    EXPECT_EQ(r.err.substr(r.err.rfind("nokari:")),
              "nokari: " + many + ": only the first 10000 pages were read: the file holds more\n");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\f'), NOKARI_IMAGE_MAX_PAGES - 1);
    const Outcome listed = run({"read", "--json", many}, data.path());
    const json pages = json::parse(listed.out)["pages"];
    ASSERT_EQ(pages.size(), static_cast<size_t>(NOKARI_IMAGE_MAX_PAGES + 1));
    EXPECT_EQ(pages.back()["error"]["exit"], 6);
    EXPECT_FALSE(pages.back().contains("page"));
}

TEST_F(Cli, ExamplePagesComeOutWithTheirTrueText) {
    struct stat info;
    // The trained dictionaries are optional. Without them the test is reported as skipped, not as
    // passed or failed.
    if (stat((kTrainedData + "/jpprint.dat").c_str(), &info) != 0) {
        GTEST_SKIP() << "trained dictionaries not in " << kTrainedData << " (no jpprint.dat): text not checked";
    }
    struct Case {
        const char* name;
        bool vertical;
    };
    for (const Case& c : {Case{"horizontal-page", false}, Case{"horizontal-line", false}, Case{"vertical-page", true}})
    for (const char* type : {"3", "9"}) {
        std::vector<std::string> args = {"read", kExamples + "/" + c.name + ".png", "--type", type};
        if (c.vertical) args.push_back("--vertical");
        const Outcome r = run(args, kTrainedData);
        ASSERT_EQ(r.exitCode, 0) << c.name << " type " << type << ": " << r.err;
        // Both texts are decoded before they are compared, so that an index stands for a character
        // and not for a byte of UTF-8. Newlines take part in the comparison, so the line breaks
        // must match as well.
        const std::u32string got = nokari::page::utf8ToU32(r.out);
        const std::u32string want = nokari::page::utf8ToU32(slurp(kExamples + "/" + c.name + ".txt"));
        // Must be an ASSERT, because the loop below indexes both texts by the length of one. A
        // lost or extra character stops here instead of shifting every later comparison.
        ASSERT_EQ(got.size(), want.size()) << c.name << " type " << type << ":\n" << r.out;
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_TRUE(got[i] == want[i] || indistinguishable(got[i], want[i]))
                << c.name << " type " << type << " character " << i << ":\n" << r.out;
        }
    }
}

TEST_F(Cli, RubyIsLeftOutOfTheTextAndMarkedInJson) {
    const std::string gothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
    struct stat info;
    if (stat((kTrainedData + "/jpprint.dat").c_str(), &info) != 0) {
        GTEST_SKIP() << "trained dictionaries not in " << kTrainedData << " (no jpprint.dat)";
    }
    if (stat(gothic.c_str(), &info) != 0) GTEST_SKIP() << "IPA Gothic not installed";
    // とうきょう at 18 px, four pixels above 東京の大学 at 40 px.
    nokari::page::RenderOptions o;
    o.fontPath = gothic;
    o.pixelSize = 18;
    nokari::page::RenderedPage ruby;
    nokari::page::RenderedPage base;
    std::string error;
    ASSERT_TRUE(nokari::page::renderText({U"とうきょう"}, o, &ruby, &error)) << error;
    o.pixelSize = 40;
    ASSERT_TRUE(nokari::page::renderText({U"東京の大学"}, o, &base, &error)) << error;
    const nokari::page::Box r = nokari::page::testing::inkOf(ruby);
    const nokari::page::Box b = nokari::page::testing::inkOf(base);
    // The offset is taken from the ink and not from the image heights, so blank margins do not
    // count. If the ruby ink ended at 20 and the base ink began at 6, the offset would be 18 and
    // the base ink would begin at 24.
    const nokari::page::GreyImage page = nokari::page::testing::combined(ruby, base, 0, r.bottom + 4 - b.top).image;
    const std::string path = dir_ + "/ruby.png";
    ASSERT_TRUE(nokari::page::writeGreyPng(page, path, &error)) << error;

    const Outcome text = run({"read", path}, kTrainedData);
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out, "東京の大学\n");
    const Outcome listed = run({"read", "--json", path}, kTrainedData);
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const json lines = json::parse(listed.out)["pages"][0]["lines"];
    ASSERT_EQ(lines.size(), 2u) << listed.out;
    // The value is the zero-based index of the line the ruby belongs to, here lines[1]. The ruby
    // comes first in the list and keeps its own text, although the plain output above leaves it
    // out.
    EXPECT_EQ(lines[0]["rubyOf"], 1);
    EXPECT_EQ(lines[0]["text"], "とうきょう");
    EXPECT_FALSE(lines[1].contains("rubyOf"));
}

// Reading in context: the language model in the data folder chooses kana
// and kanji look-alikes over the line; --no-context reads each box alone,
// --words adds a user's words; a missing or damaged model is a warning.
class CliContext : public Cli {
protected:
    void SetUp() override {
        Cli::SetUp();
        struct stat info;
        if (stat((kTrainedData + "/jpprint.dat").c_str(), &info) != 0) GTEST_SKIP() << "no trained dictionaries";
        if (stat(kGothic, &info) != 0) GTEST_SKIP() << "IPA Gothic not installed";
    }
    std::string drawn(const std::string& name, const std::u32string& line, const char* font = kGothic,
                      int32_t size = 32, int32_t spacing = 0) {
        nokari::page::RenderOptions o;
        o.fontPath = font;
        o.pixelSize = size;
        o.spacing = spacing;
        nokari::page::RenderedPage page;
        std::string error;
        EXPECT_TRUE(nokari::page::renderText({line}, o, &page, &error)) << error;
        const std::string path = dir_ + "/" + name;
        EXPECT_TRUE(nokari::page::writeGreyPng(page.image, path, &error)) << error;
        return path;
    }
    // A data folder with the trained dictionaries and `model` as the
    // language model file ("" for none).
    std::string dataWithModel(const std::string& model) {
        const std::string data = dir_ + "/data";
        mkdir(data.c_str(), 0755);
        for (const char* f : {"jpcode.uni", "jptree.dat", "jpprint.dat", "jpserht.dat"}) {
            std::ofstream(data + "/" + f, std::ios::binary) << slurp(kTrainedData + "/" + f);
        }
        if (!model.empty()) std::ofstream(data + "/nokari-lm.bin", std::ios::binary) << model;
        return data;
    }
    static constexpr const char* kGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
};

struct ContextLine {
    const char* drawn;
    const char* inContext;
    const char* alone;  // what reading each box alone gives
    const char* font = nullptr;  // IPA Gothic when null
};

constexpr const char* kVlGothic = "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf";

TEST_F(CliContext, ContextChoosesLookalikesThatEachBoxAloneGetsWrong) {
    const ContextLine kLines[] = {
        {"ハイブリッド八つ", "ハイブリッド八つ", "ハイブリッドハつ"},
        // What the neighbours already tell stays right.
        {"コーヒー一杯をください", "コーヒー一杯をください", "コーヒー一杯をください"},
        {"これがで一番大きい", "これがで一番大きい", "これがで一番大きい"},
        {"この夕方のタクシー", "この夕方のタクシー", "この夕方のタクシー"},
        // The small ェ of VL Gothic by its size and place in the line.
        {"ウェブページ", "ウェブページ", "ウエブページ", kVlGothic},
    };
    for (const ContextLine& l : kLines) {
        const std::string path =
            l.font != nullptr ? drawn("line.png", nokari::page::utf8ToU32(l.drawn), l.font)
                              : drawn("line.png", nokari::page::utf8ToU32(l.drawn));
        const Outcome in = run({"read", path}, kTrainedData);
        ASSERT_EQ(in.exitCode, 0) << in.err;
        EXPECT_EQ(in.err, "");
        EXPECT_EQ(in.out, std::string(l.inContext) + "\n");
        const Outcome alone = run({"read", "--no-context", path}, kTrainedData);
        ASSERT_EQ(alone.exitCode, 0) << alone.err;
        EXPECT_EQ(alone.out, std::string(l.alone) + "\n");
    }
    // JSON: the character the context changed says so, with the engine's
    // candidates and scores.
    // VL Gothic's ロ reads as □ alone; the model makes it ロ, and says so.
    const std::string vl = drawn("vl.png", U"ロックを聞く", kVlGothic);
    EXPECT_EQ(run({"read", "--no-context", vl}, kTrainedData).out, "□ックを聞く\n");
    const Outcome listed = run({"read", "--json", vl}, kTrainedData);
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const json chars = json::parse(listed.out)["pages"][0]["lines"][0]["chars"];
    ASSERT_EQ(chars.size(), 6u) << listed.out;
    EXPECT_EQ(chars[0]["text"], "ロ");
    EXPECT_EQ(chars[0]["choice"], "context");
    EXPECT_EQ(chars[0]["candidates"][0]["text"], "□");
    EXPECT_TRUE(chars[0]["candidates"][0].contains("score"));
}

TEST_F(CliContext, LettersThatTouchAreReadAsLetters) {
    // Set a pixel tighter than the faces' own spacing, letters touch: alone
    // "ex" reads as a kanji (欧, 猷) and "ca" as ∞; cut at their thinnest
    // columns they read as letters.
    struct Tight {
        const char* font;
        int32_t size;
        const char* drawn;
        const char* word;
    };
    const Tight kLines[] = {
        {"/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf", 16, "パッケージは good example で管理します", "example"},
        {"/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf", 20, "パッケージは good example で管理します", "example"},
        {"/usr/share/fonts/opentype/mplus/Mplus2-Medium.otf", 16, "パッケージは apt-cache と good example で管理します",
         "cache"},
    };
    for (const Tight& t : kLines) {
        struct stat info;
        if (stat(t.font, &info) != 0) continue;
        const std::string path = drawn("tight.png", nokari::page::utf8ToU32(t.drawn), t.font, t.size, -1);
        const Outcome in = run({"read", path}, kTrainedData);
        ASSERT_EQ(in.exitCode, 0) << in.err;
        EXPECT_NE(in.out.find(t.word), std::string::npos) << t.font << " " << t.size << " px: " << in.out;
        const Outcome alone = run({"read", "--no-context", path}, kTrainedData);
        EXPECT_EQ(alone.out.find(t.word), std::string::npos) << t.font << " " << t.size << " px: " << alone.out;
    }
}

TEST_F(CliContext, AUsersWordWins) {
    const std::string path = drawn("name.png", U"ロ口ナの本");
    const std::string words = file("words.txt", "# product names\nロ口ナ\n");
    const Outcome plain = run({"read", path}, kTrainedData);
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_NE(plain.out, "ロ口ナの本\n");
    const Outcome named = run({"read", "--words", words, path}, kTrainedData);
    ASSERT_EQ(named.exitCode, 0) << named.err;
    EXPECT_EQ(named.out, "ロ口ナの本\n");

    const Outcome missing = run({"read", "--words", dir_ + "/none.txt", path}, kTrainedData);
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_NE(missing.err.find(dir_ + "/none.txt"), std::string::npos) << missing.err;
    EXPECT_EQ(run({"read", "--no-context", "--words", words, path}, kTrainedData).exitCode, 2);
}

TEST_F(CliContext, MissingOrDamagedModelIsAWarningAndEachBoxIsReadAlone) {
    const std::string path = drawn("line.png", U"ハイブリッド八つ");
    const std::string model = slurp(kTrainedData + "/nokari-lm.bin");
    struct Case {
        std::string model;
        const char* says;
    };
    for (const Case& c : {Case{"", "cannot open language model"}, Case{model.substr(0, model.size() / 3), "truncated"},
                          Case{std::string(200, 'x'), "not a language model"}}) {
        const std::string data = dataWithModel(c.model);
        const Outcome r = run({"read", path}, data);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "ハイブリッドハつ\n");
        EXPECT_NE(r.err.find("warning: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("reading each box alone"), std::string::npos) << r.err;
        std::system(("rm -rf " + quote(data)).c_str());
    }
}

}  // namespace
