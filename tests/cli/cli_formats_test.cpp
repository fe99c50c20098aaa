// cli_formats_test.cpp - what the command reads besides PNG, TIFF and
// Netpbm (JPEG, WebP, PDF, standard input) and what it writes besides text
// and JSON (hOCR, ALTO, TSV, searchable PDF, overlay), each checked by a
// real consumer: libxml2 parses the XML back, poppler's pdftotext extracts
// the PDF's text, libpng reads the overlay. Also pages printed light on
// dark, read with their ink and ground swapped, pages turned by quarters,
// read upright, and pages laid askew, straightened, unless that is
// switched off.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "encoded_pages.h"
#include "command_run.h"
#include "nokari.h"
#include "nokari_page.h"
#include "text_render.h"

namespace {

using nlohmann::json;
using nokari::page::GreyImage;

const std::string kBinary = NOKARI_CLI_BINARY;
const std::string kExamples = NOKARI_EXAMPLES_DIR;
const std::string kTrainedData = NOKARI_TRAINED_DATA_DIR;
const std::string kPage = kExamples + "/horizontal-page.png";
const std::string kVertical = kExamples + "/vertical-page.png";

using nokari::test_support::exitCodeOf;
using nokari::test_support::Outcome;
using nokari::test_support::quote;
using nokari::test_support::slurp;

GreyImage pngPage(const std::string& path) {
    NokariImage* image = nullptr;
    GreyImage g;
    if (nokari_image_load(path.c_str(), &image, nullptr, 0) != NOKARI_OK) return g;
    g.width = image->width;
    g.height = image->height;
    g.pixels.assign(image->pixels, image->pixels + static_cast<size_t>(g.width) * g.height);
    nokari_image_free(&image);
    return g;
}

// A line of the JSON output as the layouts must give it back: its text
// (spaces between words) and the boxes of its characters but the spaces.
struct LineSeen {
    std::string text;
    std::vector<std::vector<int>> boxes;
    bool operator==(const LineSeen& o) const { return text == o.text && boxes == o.boxes; }
};

std::ostream& operator<<(std::ostream& out, const LineSeen& line) { return out << line.text; }

std::vector<LineSeen> linesOfJson(const std::string& output) {
    std::vector<LineSeen> lines;
    const json doc = json::parse(output);
    for (const json& page : doc["pages"]) {
        for (const json& line : page["lines"]) {
            if (line.contains("rubyOf")) continue;
            LineSeen seen{line["text"].get<std::string>(), {}};
            for (const json& c : line["chars"]) {
                if (c["text"] != " ") seen.boxes.push_back(c["box"].get<std::vector<int>>());
            }
            lines.push_back(seen);
        }
    }
    return lines;
}

// Evaluates `path` on the document and answers the nodes.
std::vector<xmlNodePtr> nodes(xmlDocPtr doc, const char* path, xmlNodePtr context = nullptr) {
    xmlXPathContextPtr xpath = xmlXPathNewContext(doc);
    xmlXPathRegisterNs(xpath, BAD_CAST "h", BAD_CAST "http://www.w3.org/1999/xhtml");
    xmlXPathRegisterNs(xpath, BAD_CAST "a", BAD_CAST "http://www.loc.gov/standards/alto/ns-v4#");
    if (context != nullptr) xpath->node = context;
    xmlXPathObjectPtr found = xmlXPathEvalExpression(BAD_CAST path, xpath);
    std::vector<xmlNodePtr> out;
    if (found != nullptr && found->nodesetval != nullptr) {
        for (int i = 0; i < found->nodesetval->nodeNr; ++i) out.push_back(found->nodesetval->nodeTab[i]);
    }
    xmlXPathFreeObject(found);
    xmlXPathFreeContext(xpath);
    return out;
}

std::string attribute(xmlNodePtr node, const char* name) {
    xmlChar* value = xmlGetProp(node, BAD_CAST name);
    std::string out = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

std::string textOf(xmlNodePtr node) {
    xmlChar* value = xmlNodeGetContent(node);
    std::string out = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

// "bbox 1 2 3 4; x_conf 95" -> {1, 2, 3, 4}
std::vector<int> bboxOf(const std::string& title) {
    std::vector<int> box(4, -1);
    std::sscanf(title.c_str(), "bbox %d %d %d %d", &box[0], &box[1], &box[2], &box[3]);
    return box;
}

std::vector<int> altoBoxOf(xmlNodePtr node) {
    const int left = std::stoi(attribute(node, "HPOS"));
    const int top = std::stoi(attribute(node, "VPOS"));
    return {left, top, left + std::stoi(attribute(node, "WIDTH")), top + std::stoi(attribute(node, "HEIGHT"))};
}

xmlDocPtr parseXml(const std::string& text) {
    // No network and no external DTD: the parser checks well-formedness.
    return xmlReadMemory(text.data(), static_cast<int>(text.size()), "output.xml", "UTF-8", XML_PARSE_NONET);
}

std::vector<LineSeen> linesOfHocr(const std::string& output) {
    std::vector<LineSeen> lines;
    xmlDocPtr doc = parseXml(output);
    EXPECT_NE(doc, nullptr) << "hOCR is no well-formed XML";
    if (doc == nullptr) return lines;
    for (xmlNodePtr line : nodes(doc, "//h:span[@class='ocr_line']")) {
        LineSeen seen;
        for (xmlNodePtr word : nodes(doc, "h:span[@class='ocrx_word']", line)) {
            if (!seen.text.empty()) seen.text += " ";
            const std::string wordTitle = attribute(word, "title");
            const int confidence = std::stoi(wordTitle.substr(wordTitle.find("x_wconf ") + 8));
            EXPECT_TRUE(confidence >= 0 && confidence <= 100) << wordTitle;
            for (xmlNodePtr c : nodes(doc, "h:span[@class='ocrx_cinfo']", word)) {
                seen.text += textOf(c);
                seen.boxes.push_back(bboxOf(attribute(c, "title")));
            }
        }
        lines.push_back(seen);
    }
    xmlFreeDoc(doc);
    return lines;
}

std::vector<LineSeen> linesOfAlto(const std::string& output) {
    std::vector<LineSeen> lines;
    xmlDocPtr doc = parseXml(output);
    EXPECT_NE(doc, nullptr) << "ALTO is no well-formed XML";
    if (doc == nullptr) return lines;
    for (xmlNodePtr line : nodes(doc, "//a:TextLine")) {
        LineSeen seen;
        for (xmlNodePtr word : nodes(doc, "a:String", line)) {
            if (!seen.text.empty()) seen.text += " ";
            seen.text += attribute(word, "CONTENT");
            const double confidence = std::stod(attribute(word, "WC"));
            EXPECT_TRUE(confidence >= 0 && confidence <= 1) << confidence;
            for (xmlNodePtr glyph : nodes(doc, "a:Glyph", word)) seen.boxes.push_back(altoBoxOf(glyph));
        }
        lines.push_back(seen);
    }
    xmlFreeDoc(doc);
    return lines;
}

std::vector<std::vector<std::string>> tsvRows(const std::string& output) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        size_t start = 0;
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
            cells.push_back(line.substr(start, tab - start));
        }
        cells.push_back(line.substr(start));
        rows.push_back(cells);
    }
    return rows;
}

// The colour of a pixel of an RGB PNG (0xRRGGBB), or -1.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    long at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return -1;
        const uint8_t* p = &rgb[3 * (static_cast<size_t>(y) * width + x)];
        return (long{p[0]} << 16) | (p[1] << 8) | p[2];
    }
};

Picture readPicture(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture out;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    image.format = PNG_FORMAT_RGB;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
        out.width = static_cast<int>(image.width);
        out.height = static_cast<int>(image.height);
    }
    png_image_free(&image);
    return out;
}

class CliFormats : public ::testing::Test {
protected:
    void SetUp() override {
        struct stat info;
        if (stat((kTrainedData + "/jpprint.dat").c_str(), &info) != 0) {
            GTEST_SKIP() << "trained dictionaries not in " << kTrainedData << " (no jpprint.dat)";
        }
        char pattern[] = "/tmp/nokari-formats-cli-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        if (!dir_.empty()) std::system(("rm -rf " + quote(dir_)).c_str());
    }

    // Runs the command with the trained dictionaries; `input` is given on
    // standard input (a file's path, "" for none), standard output goes to
    // `output` ("" for a file read back).
    Outcome run(const std::vector<std::string>& args, const std::string& input = "",
                const std::string& output = "") {
        std::string command = "cd " + quote(dir_) + " && NOKARI_DATA_DIR=" + quote(kTrainedData) + " " + quote(kBinary);
        for (const std::string& a : args) command += " " + quote(a);
        command += " >" + quote(output.empty() ? dir_ + "/stdout" : output) + " 2>" + quote(dir_ + "/stderr") + " <" +
                   quote(input.empty() ? "/dev/null" : input);
        const int status = std::system(command.c_str());
        Outcome r;
        r.exitCode = exitCodeOf(status);
        r.out = output.empty() ? slurp(dir_ + "/stdout") : "";
        r.err = slurp(dir_ + "/stderr");
        return r;
    }
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string p = dir_ + "/" + name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // pdftotext in reading order of the content (-raw): the lines as set.
    std::string pdfText(const std::string& pdf) {
        const std::string out = dir_ + "/pdftotext.txt";
        const std::string command = "pdftotext -raw -enc UTF-8 " + quote(pdf) + " " + quote(out) + " 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << "pdftotext failed on " << pdf;
        return slurp(out);
    }

    std::string dir_;
};

TEST_F(CliFormats, JpegWebpPdfAndStandardInputReadTheSamePageAsItsPng) {
    const Outcome png = run({"read", kPage});
    ASSERT_EQ(png.exitCode, 0) << png.err;
    ASSERT_FALSE(png.out.empty());
    const GreyImage page = pngPage(kPage);
    const std::string jpeg = file("page.jpg", nokari::page::testing::jpegOf(page, 90));
    const std::string pdf = file("page.pdf", nokari::page::testing::pdfOf({page}, 300));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
    };
    const Case cases[] = {
        {"jpeg", {"read", jpeg}, ""},
        {"progressive rgb jpeg", {"read", file("rgb.jpg", nokari::page::testing::jpegOf(page, 90, true, true))}, ""},
        {"webp", {"read", file("page.webp", nokari::page::testing::webpOf(page))}, ""},
        {"pdf at 300 dpi", {"read", pdf}, ""},
        {"pdf at 300 dpi, asked", {"read", pdf, "--dpi", "300"}, ""},
        {"png on standard input", {"read", "-"}, kPage},
        {"jpeg on standard input", {"read", "-"}, jpeg},
        {"pdf on standard input", {"read", "-"}, pdf},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.args, c.input);
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, png.out) << c.name;
    }
    const Outcome named = run({"read", "--json", "-"}, kPage);
    EXPECT_EQ(json::parse(named.out)["pages"][0]["file"], "-");
    const Outcome half = run({"read", "--json", pdf, "--dpi", "150"});
    EXPECT_EQ(json::parse(half.out)["pages"][0]["width"], (page.width + 1) / 2) << half.err;
}

TEST_F(CliFormats, PagesChoosesThePagesOfEachFile) {
    const GreyImage page = pngPage(kPage);
    const GreyImage line = pngPage(kExamples + "/horizontal-line.png");
    const std::string pdf = file("three.pdf", nokari::page::testing::pdfOf({page, line, page}, 300));
    const std::string first = run({"read", kPage}).out;
    const std::string second = run({"read", kExamples + "/horizontal-line.png"}).out;
    struct Case {
        const char* pages;
        int exitCode;
        std::string out;
    };
    const Case cases[] = {
        {"2", 0, second},
        {"2-3", 0, second + "\f" + first},
        {"3-", 0, first},
        {"1-9", 0, first + "\f" + second + "\f" + first},
        {"4", 2, ""},
        {"3-2", 2, ""},
        {"0", 2, ""},
    };
    for (const Case& c : cases) {
        const Outcome r = run({"read", pdf, "--pages", c.pages});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.pages << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.pages;
    }
    EXPECT_NE(run({"read", pdf, "--pages", "4"}).err.find("the file has 3 pages"), std::string::npos);
}

TEST_F(CliFormats, BadCommandLinesAndUnwritableOutputs) {
    const std::vector<std::vector<std::string>> usage = {
        {"read", kPage, "--format", "docx"},
        {"read", kPage, "--format", "hocr", "--json"},
        {"read", kPage, "--format", "tsv", "--format", "tsv"},
        {"read", kPage, "--dpi", "29"},
        {"read", kPage, "--dpi", "1201"},
        {"read", kPage, "--pages", "two"},
        {"read", "-", "-"},
        {"read", kPage, "--overlay"},
    };
    for (const std::vector<std::string>& args : usage) {
        const Outcome r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args[2] << " " << args.back() << ": " << r.err;
        EXPECT_EQ(r.err.rfind("nokari: ", 0), 0u) << r.err;
    }
    for (const char* format : {"hocr", "alto", "tsv", "pdf"}) {
        const Outcome full = run({"read", kPage, "--format", format}, "", "/dev/full");
        EXPECT_EQ(full.exitCode, 11) << format << ": " << full.err;
        EXPECT_NE(full.err.find("cannot write to standard output"), std::string::npos) << full.err;
    }
    const Outcome overlay = run({"read", kPage, "--overlay", dir_ + "/absent/over.png"});
    EXPECT_EQ(overlay.exitCode, 11) << overlay.err;
    EXPECT_NE(overlay.err.find("cannot write the overlay"), std::string::npos) << overlay.err;
}

TEST_F(CliFormats, HocrAndAltoParseBackToTheTextAndBoxes) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"two pages", {kPage, kExamples + "/horizontal-line.png"}},
        {"vertical", {kVertical, "--vertical"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"read"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto with = [&](const char* format) {
            std::vector<std::string> a = args;
            a.insert(a.end(), {"--format", format});
            const Outcome r = run(a);
            EXPECT_EQ(r.exitCode, 0) << c.name << " " << format << ": " << r.err;
            return r.out;
        };
        const std::vector<LineSeen> want = linesOfJson(with("json"));
        ASSERT_FALSE(want.empty()) << c.name;
        EXPECT_EQ(linesOfHocr(with("hocr")), want) << c.name;
        EXPECT_EQ(linesOfAlto(with("alto")), want) << c.name;
    }
    // hOCR is XHTML 1.0 Transitional: valid against its DTD, which the XML
    // catalog (w3c-sgml-lib) gives without the network.
    {
        const std::string hocr = run({"read", kPage, kVertical, "--format", "hocr"}).out;
        xmlParserCtxtPtr context = xmlNewParserCtxt();
        xmlDocPtr valid = xmlCtxtReadMemory(context, hocr.data(), static_cast<int>(hocr.size()), "out.hocr", "UTF-8",
                                            XML_PARSE_NONET | XML_PARSE_DTDLOAD | XML_PARSE_DTDVALID);
        EXPECT_NE(valid, nullptr);
        EXPECT_EQ(context->valid, 1) << "hOCR not valid XHTML 1.0 Transitional (is w3c-sgml-lib installed?)";
        xmlFreeDoc(valid);
        xmlFreeParserCtxt(context);
    }
    // One ocr_page per page read, numbered within its file.
    xmlDocPtr doc = parseXml(run({"read", kPage, kPage, "--format", "hocr"}).out);
    ASSERT_NE(doc, nullptr);
    const std::vector<xmlNodePtr> pages = nodes(doc, "//h:div[@class='ocr_page']");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(attribute(pages[1], "title"), "image \"" + kPage + "\"; bbox 0 0 704 252; ppageno 0");
    EXPECT_EQ(attribute(pages[1], "id"), "page_2");
    xmlFreeDoc(doc);
}

TEST_F(CliFormats, EachLineOfAMixedPageNamesItsDirectionWhereItDiffersFromThePage) {
    // A horizontal line as the title over vertical columns, 60 pixels apart.
    const GreyImage title = pngPage(kExamples + "/horizontal-line.png");
    const GreyImage columns = pngPage(kVertical);
    ASSERT_GT(title.width, 0);
    ASSERT_GT(columns.width, 0);
    GreyImage page;
    page.width = std::max(title.width, columns.width);
    page.height = title.height + 60 + columns.height;
    page.pixels.assign(static_cast<size_t>(page.width) * page.height, 255);
    for (int32_t y = 0; y < title.height; ++y) {
        std::copy_n(&title.pixels[static_cast<size_t>(y) * title.width], title.width,
                    &page.pixels[static_cast<size_t>(y) * page.width]);
    }
    for (int32_t y = 0; y < columns.height; ++y) {
        std::copy_n(&columns.pixels[static_cast<size_t>(y) * columns.width], columns.width,
                    &page.pixels[static_cast<size_t>(title.height + 60 + y) * page.width]);
    }
    const std::string path = dir_ + "/mixed.png";
    std::string error;
    ASSERT_TRUE(nokari::page::writeGreyPng(page, path, &error)) << error;
    auto with = [&](const char* format) {
        const Outcome r = run({"read", path, "--format", format});
        EXPECT_EQ(r.exitCode, 0) << format << ": " << r.err;
        return r.out;
    };
    // JSON: a vertical page whose first line, the title, says it is not.
    const json doc = json::parse(with("json"));
    const json& read = doc["pages"][0];
    EXPECT_EQ(read["vertical"], true);
    ASSERT_GE(read["lines"].size(), 2u);
    EXPECT_EQ(read["lines"][0]["text"], "東京駅でコーヒーを買った。");
    EXPECT_EQ(read["lines"][0].value("vertical", true), false);
    for (size_t l = 1; l < read["lines"].size(); ++l) EXPECT_FALSE(read["lines"][l].contains("vertical")) << l;
    // hOCR turns each column, not the title; ALTO tags the title.
    xmlDocPtr hocr = parseXml(with("hocr"));
    ASSERT_NE(hocr, nullptr);
    const std::vector<xmlNodePtr> hocrLines = nodes(hocr, "//h:span[@class='ocr_line']");
    ASSERT_EQ(hocrLines.size(), read["lines"].size());
    for (size_t l = 0; l < hocrLines.size(); ++l) {
        EXPECT_EQ(attribute(hocrLines[l], "title").find("textangle 90") != std::string::npos, l > 0) << l;
    }
    xmlFreeDoc(hocr);
    const std::string altoText = with("alto");
    xmlDocPtr alto = parseXml(altoText);
    ASSERT_NE(alto, nullptr);
    const std::vector<xmlNodePtr> altoLines = nodes(alto, "//a:TextLine");
    ASSERT_EQ(altoLines.size(), read["lines"].size());
    EXPECT_EQ(attribute(altoLines[0], "TAGREFS"), "horizontal");
    for (size_t l = 1; l < altoLines.size(); ++l) EXPECT_EQ(attribute(altoLines[l], "TAGREFS"), "") << l;
    EXPECT_EQ(nodes(alto, "//a:Tags/a:LayoutTag[@ID='horizontal']").size(), 1u);
    xmlFreeDoc(alto);
    // The same lines and boxes in every layout.
    EXPECT_EQ(linesOfHocr(with("hocr")), linesOfJson(with("json")));
    EXPECT_EQ(linesOfAlto(altoText), linesOfJson(with("json")));
    // Told the direction, the whole page is read in it.
    const Outcome told = run({"read", path, "--direction", "vertical", "--json"});
    EXPECT_EQ(told.out.find("\"vertical\":false"), std::string::npos) << told.out;
}

TEST_F(CliFormats, TsvHasTheCommonColumnsAndTheWordsOfEachLine) {
    const Outcome r = run({"read", kPage, kExamples + "/horizontal-line.png", "--format", "tsv"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::vector<std::string>> rows = tsvRows(r.out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"level", "page_num", "block_num", "par_num", "line_num", "word_num",
                                                 "left", "top", "width", "height", "conf", "text"}));
    // The words of each line give back its text; each level's numbers.
    std::vector<std::string> lineTexts;
    int pagesSeen = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string>& row = rows[i];
        ASSERT_EQ(row.size(), 12u) << i;
        const int level = std::stoi(row[0]);
        if (level == 1) ++pagesSeen;
        EXPECT_EQ(std::stoi(row[1]), pagesSeen) << i;
        EXPECT_GT(std::stoi(row[8]), 0) << i;
        EXPECT_GT(std::stoi(row[9]), 0) << i;
        if (level == 4) lineTexts.push_back("");
        if (level == 5) {
            const double conf = std::stod(row[10]);
            EXPECT_TRUE(conf >= 0 && conf <= 100) << row[10];
            if (std::stoi(row[5]) > 1) lineTexts.back() += " ";
            lineTexts.back() += row[11];
        } else {
            EXPECT_EQ(row[10], "-1") << i;
            EXPECT_EQ(row[11], "") << i;
        }
    }
    EXPECT_EQ(pagesSeen, 2);
    std::vector<std::string> want;
    for (const LineSeen& line : linesOfJson(run({"read", kPage, "--json"}).out)) want.push_back(line.text);
    for (const LineSeen& line : linesOfJson(run({"read", kExamples + "/horizontal-line.png", "--json"}).out)) {
        want.push_back(line.text);
    }
    EXPECT_EQ(lineTexts, want);
}

TEST_F(CliFormats, TheSearchablePdfGivesTheTextBackToPoppler) {
    // Horizontal and vertical pages, and Latin words with spaces between.
    nokari::page::RenderOptions options;
    options.fontPath = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
    nokari::page::RenderedPage latin;
    std::string error;
    ASSERT_TRUE(nokari::page::renderText({U"ファイル file.txt を開く", U"CPU と GPU の違い"}, options, &latin, &error))
        << error;
    const std::string latinPng = dir_ + "/latin.png";
    ASSERT_TRUE(nokari::page::writeGreyPng(latin.image, latinPng, &error)) << error;
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"horizontal", {kPage}},
        {"vertical", {kVertical, "--vertical"}},
        {"latin words", {latinPng}},
        {"two files", {kPage, kExamples + "/horizontal-line.png"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"read"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome text = run(args);
        ASSERT_EQ(text.exitCode, 0) << c.name << ": " << text.err;
        args.insert(args.end(), {"--format", "pdf"});
        const std::string pdf = dir_ + "/out.pdf";
        const Outcome r = run(args, "", pdf);
        ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
        // pdftotext ends every page with a form feed; the text output of
        // several files names them, so the files are read one by one.
        std::vector<std::string> files;
        std::vector<std::string> flags;
        for (const std::string& a : c.args) (a.rfind("--", 0) == 0 ? flags : files).push_back(a);
        std::string want;
        for (size_t i = 0; i < files.size(); ++i) {
            std::vector<std::string> one = {"read", files[i]};
            one.insert(one.end(), flags.begin(), flags.end());
            want += (i > 0 ? "\f" : "") + run(one).out;
        }
        EXPECT_EQ(pdfText(pdf), want + "\f") << c.name;
        // The page is the image at 300 dpi, the text in IPA Gothic.
        std::string fonts;
        {
            const std::string list = dir_ + "/fonts.txt";
            std::system(("pdffonts " + quote(pdf) + " > " + quote(list)).c_str());
            fonts = slurp(list);
        }
        EXPECT_NE(fonts.find("IPAGothic"), std::string::npos) << fonts;
    }
    // A blank page is a page of its own: its image without text.
    GreyImage white;
    white.width = 300;
    white.height = 200;
    white.pixels.assign(300 * 200, 255);
    const std::string whitePng = dir_ + "/white.png";
    ASSERT_TRUE(nokari::page::writeGreyPng(white, whitePng, &error)) << error;
    const std::string line = kExamples + "/horizontal-line.png";
    const std::string blankPdf = dir_ + "/blank.pdf";
    EXPECT_EQ(run({"read", whitePng, line, "--format", "pdf"}, "", blankPdf).exitCode, 7);
    EXPECT_EQ(pdfText(blankPdf), "\f" + run({"read", line}).out + "\f");

    // The page's image comes back from the PDF: read it again.
    const std::string pdf = dir_ + "/page.pdf";
    ASSERT_EQ(run({"read", kPage, "--format", "pdf"}, "", pdf).exitCode, 0);
    EXPECT_EQ(run({"read", pdf}).out, run({"read", kPage}).out);
}

TEST_F(CliFormats, TheOverlayDrawsLinesAndCharactersColouredByConfidence) {
    const std::string over = dir_ + "/over.png";
    const Outcome r = run({"read", kPage, kVertical, "--vertical", "--overlay", over});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The boxes of the page as the overlay's reading has them.
    const std::vector<LineSeen> lines = linesOfJson(run({"read", kPage, "--vertical", "--json"}).out);
    const Picture first = readPicture(over);
    ASSERT_EQ(first.width, 704);
    ASSERT_EQ(first.height, 252);
    // Every character box is outlined in a confidence colour: green, orange or red.
    for (const LineSeen& line : lines) {
        for (const std::vector<int>& b : line.boxes) {
            const long colour = first.at(b[0], (b[1] + b[3]) / 2);
            EXPECT_TRUE(colour == 0x009900 || colour == 0xF28C00 || colour == 0xE60000)
                << std::hex << colour << " at " << b[0] << "," << (b[1] + b[3]) / 2;
        }
    }
    // The page around the boxes is shown faded: no black.
    EXPECT_EQ(first.at(0, 0), 0xFFFFFF);
    const Picture second = readPicture(dir_ + "/over-2.png");
    EXPECT_EQ(second.width, 200);
    EXPECT_EQ(second.height, 536);
}

TEST_F(CliFormats, LightOnDarkPagesAreReadAndTheSwitchKeepsThemAsTheyAre) {
    struct Case {
        const char* name;
        std::string page;
        std::vector<std::string> flags;
    };
    const Case cases[] = {
        {"horizontal", kPage, {}},
        {"vertical", kVertical, {"--vertical"}},
    };
    for (const Case& c : cases) {
        GreyImage negative = pngPage(c.page);
        for (uint8_t& v : negative.pixels) v = static_cast<uint8_t>(255 - v);
        std::string error;
        const std::string path = dir_ + "/negative.png";
        ASSERT_TRUE(nokari::page::writeGreyPng(negative, path, &error)) << error;
        std::vector<std::string> args = {"read", c.page};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        const std::string want = run(args).out;
        args[1] = path;
        const Outcome on = run(args);
        EXPECT_EQ(on.exitCode, 0) << c.name << ": " << on.err;
        EXPECT_EQ(on.out, want) << c.name;
        args.push_back("--no-inversion");
        const Outcome off = run(args);
        EXPECT_NE(off.out, want) << c.name << ": the page read as it is, its ground as ink";
    }
}

// The page turned clockwise by `quarters` quarter turns.
GreyImage turned(const GreyImage& page, int quarters) {
    GreyImage out = page;
    for (int q = 0; q < quarters; ++q) {
        GreyImage next;
        next.width = out.height;
        next.height = out.width;
        next.pixels.resize(out.pixels.size());
        for (int32_t y = 0; y < next.height; ++y) {
            for (int32_t x = 0; x < next.width; ++x) {
                next.pixels[static_cast<size_t>(y) * next.width + x] = out.at(y, out.height - 1 - x);
            }
        }
        out = next;
    }
    return out;
}

TEST_F(CliFormats, TurnedPagesAreReadUprightAndTheSwitchKeepsThemAsTheyAre) {
    struct Case {
        const char* name;
        std::string page;
        int quarters;
        std::vector<std::string> flags;
    };
    const Case cases[] = {
        {"horizontal, a quarter", kPage, 1, {}},
        {"horizontal, a half", kPage, 2, {}},
        {"horizontal, three quarters", kPage, 3, {}},
        {"vertical, a half", kVertical, 2, {"--vertical"}},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::string path = dir_ + "/turned.png";
        ASSERT_TRUE(nokari::page::writeGreyPng(turned(pngPage(c.page), c.quarters), path, &error)) << error;
        std::vector<std::string> args = {"read", c.page, "--json"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        const json upright = json::parse(run(args).out)["pages"][0];
        args[1] = path;
        const Outcome on = run(args);
        ASSERT_EQ(on.exitCode, 0) << c.name << ": " << on.err;
        const json read = json::parse(on.out)["pages"][0];
        EXPECT_EQ(read["text"], upright["text"]) << c.name;
        EXPECT_EQ(read["turned"], 90 * (4 - c.quarters)) << c.name;
        // The first character's box lies where the turn took it.
        const std::vector<int> box = upright["lines"][0]["chars"][0]["box"].get<std::vector<int>>();
        const std::vector<int> got = read["lines"][0]["chars"][0]["box"].get<std::vector<int>>();
        const int w = upright["width"].get<int>();
        const int h = upright["height"].get<int>();
        const std::vector<int> want = c.quarters == 1   ? std::vector<int>{h - box[3], box[0], h - box[1], box[2]}
                                      : c.quarters == 2 ? std::vector<int>{w - box[2], h - box[3], w - box[0], h - box[1]}
                                                        : std::vector<int>{box[1], w - box[2], box[3], w - box[0]};
        EXPECT_EQ(got, want) << c.name;
        args.push_back("--no-turn");
        const json off = json::parse(run(args).out)["pages"][0];
        EXPECT_NE(off["text"], upright["text"]) << c.name << ": the page read as it is";
        EXPECT_EQ(off["turned"], 0) << c.name;
    }
}

// The page turned counter-clockwise by `degrees` about its centre onto a
// white page large enough to hold it (bilinear, as a scanner's software
// would), and the map from the page to it.
struct Skewed {
    GreyImage image;
    double c = 1;
    double s = 0;
    int32_t pageWidth = 0;
    int32_t pageHeight = 0;
    // Where the page's point (x, y) lies on the skewed page.
    std::pair<double, double> at(double x, double y) const {
        const double dx = x - pageWidth / 2.0;
        const double dy = y - pageHeight / 2.0;
        return {image.width / 2.0 + dx * c + dy * s, image.height / 2.0 - dx * s + dy * c};
    }
};

Skewed skewed(const GreyImage& page, double degrees) {
    Skewed out;
    const double a = degrees * 3.14159265358979 / 180;
    out.c = std::cos(a);
    out.s = std::sin(a);
    out.pageWidth = page.width;
    out.pageHeight = page.height;
    GreyImage& g = out.image;
    g.width = static_cast<int32_t>(std::ceil(page.width * out.c + page.height * std::fabs(out.s)));
    g.height = static_cast<int32_t>(std::ceil(page.width * std::fabs(out.s) + page.height * out.c));
    g.pixels.assign(static_cast<size_t>(g.width) * g.height, 255);
    for (int32_t v = 0; v < g.height; ++v) {
        for (int32_t u = 0; u < g.width; ++u) {
            const double du = u + 0.5 - g.width / 2.0;
            const double dv = v + 0.5 - g.height / 2.0;
            const double x = page.width / 2.0 + du * out.c - dv * out.s - 0.5;
            const double y = page.height / 2.0 + du * out.s + dv * out.c - 0.5;
            const auto x0 = static_cast<int32_t>(std::floor(x));
            const auto y0 = static_cast<int32_t>(std::floor(y));
            double grey = 0;
            for (int32_t j = 0; j < 2; ++j) {
                for (int32_t i = 0; i < 2; ++i) {
                    const int32_t px = x0 + i;
                    const int32_t py = y0 + j;
                    const double w = (i ? x - x0 : 1 - (x - x0)) * (j ? y - y0 : 1 - (y - y0));
                    const bool inside = px >= 0 && py >= 0 && px < page.width && py < page.height;
                    grey += w * (inside ? page.at(px, py) : 255);
                }
            }
            g.pixels[static_cast<size_t>(v) * g.width + u] = static_cast<uint8_t>(std::lround(grey));
        }
    }
    return out;
}

// Characters of `got` that differ from `want` at the same place of the
// same line, and characters missing or extra.
size_t differences(const std::string& want, const std::string& got) {
    const std::u32string a = nokari::page::utf8ToU32(want);
    const std::u32string b = nokari::page::utf8ToU32(got);
    size_t out = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) out += a[i] != b[i];
    return out;
}

TEST_F(CliFormats, PagesLaidAskewAreStraightenedAndTheSwitchKeepsThemAsTheyAre) {
    struct Case {
        const char* name;
        std::string page;
        double degrees;
        std::vector<std::string> flags;
    };
    const Case cases[] = {
        {"horizontal, 8 degrees", kPage, 8, {}},
        {"horizontal, -15 degrees", kPage, -15, {}},
        {"vertical, 12 degrees", kVertical, 12, {"--vertical"}},
    };
    for (const Case& c : cases) {
        const Skewed page = skewed(pngPage(c.page), c.degrees);
        std::string error;
        const std::string path = dir_ + "/askew.png";
        ASSERT_TRUE(nokari::page::writeGreyPng(page.image, path, &error)) << error;
        std::vector<std::string> args = {"read", c.page, "--json"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        const json upright = json::parse(run(args).out)["pages"][0];
        args[1] = path;
        const Outcome on = run(args);
        ASSERT_EQ(on.exitCode, 0) << c.name << ": " << on.err;
        const json read = json::parse(on.out)["pages"][0];
        const std::string want = upright["text"];
        // A character or two may read otherwise once turned (く as 〈).
        EXPECT_LE(differences(want, read["text"]), 2u) << c.name << ": " << read["text"];
        // The first character's box holds the centre of where it went.
        const std::vector<int> box = upright["lines"][0]["chars"][0]["box"].get<std::vector<int>>();
        const std::vector<int> got = read["lines"][0]["chars"][0]["box"].get<std::vector<int>>();
        const auto [cx, cy] = page.at((box[0] + box[2]) / 2.0, (box[1] + box[3]) / 2.0);
        EXPECT_TRUE(got[0] < cx && cx < got[2] && got[1] < cy && cy < got[3]) << c.name << ": " << cx << "," << cy;
        EXPECT_LE(got[2] - got[0], (box[2] - box[0]) * 3 / 2) << c.name;
        args.push_back("--no-deskew");
        const json off = json::parse(run(args).out)["pages"][0];
        EXPECT_GT(differences(want, off["text"]), want.size() / 6) << c.name << ": the page read as it is";
    }
}

// Small Mincho, with hairlines a pixel wide and kanji of many close
// strokes, laid 8 and 15 degrees askew (turned in grey, linearly, as a
// scan is) reads as it does upright: the page is turned back in grey and
// binarised afterwards. Turned as ink, by nearest neighbour, its strokes
// broke and joined (置 read as 匿 or 蹟).
TEST_F(CliFormats, SmallMinchoLaidFarAskewReadsAsUpright) {
    const char* font = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";
    struct stat info {};
    if (stat(font, &info) != 0) GTEST_SKIP() << "IPA Mincho not installed";
    const std::vector<std::string> lines = {"設定を置き換えるには、次のコマンドを実行します。",
                                            "パッケージのバージョンとサーバーの位置を確認する。",
                                            "データベースのユーザー名を書き換え、量を測ります。",
                                            "装置の設置場所は、テーブルの上に置いてください。"};
    std::vector<std::u32string> drawn;
    std::string text;
    for (const std::string& line : lines) {
        drawn.push_back(nokari::page::utf8ToU32(line));
        text += line + "\n";
    }
    for (const bool vertical : {false, true}) {
        nokari::page::RenderOptions options;
        options.fontPath = font;
        options.pixelSize = 24;
        options.spacing = 1;
        options.lineGap = 14;
        options.vertical = vertical;
        nokari::page::RenderedPage page;
        std::string error;
        ASSERT_TRUE(nokari::page::renderText(drawn, options, &page, &error)) << error;
        const std::string upright = dir_ + "/mincho.png";
        ASSERT_TRUE(nokari::page::writeGreyPng(page.image, upright, &error)) << error;
        std::vector<std::string> args = {"read", upright};
        if (vertical) args.push_back("--vertical");
        const std::string want = run(args).out;
        ASSERT_EQ(want, text) << "upright";
        for (const double degrees : {8.0, -8.0, 15.0, -15.0}) {
            const std::string path = dir_ + "/mincho-askew.png";
            ASSERT_TRUE(nokari::page::writeGreyPng(skewed(page.image, degrees).image, path, &error)) << error;
            args[1] = path;
            const Outcome on = run(args);
            ASSERT_EQ(on.exitCode, 0) << on.err;
            EXPECT_EQ(differences(want, on.out), 0u) << (vertical ? "vertical, " : "horizontal, ") << degrees
                                                      << " degrees:\n" << on.out << "upright:\n" << want;
        }
    }
}

TEST_F(CliFormats, TheDirectionIsToldByTheLayoutWhenAskedAndOtherwiseAsGiven) {
    struct Case {
        const char* name;
        std::string page;
        bool vertical;
        int quarters;
    };
    const Case cases[] = {
        {"horizontal", kPage, false, 0},
        {"vertical", kVertical, true, 0},
        {"horizontal, turned a quarter", kPage, false, 1},
        {"vertical, turned a quarter", kVertical, true, 1},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::string path = dir_ + "/page.png";
        ASSERT_TRUE(nokari::page::writeGreyPng(turned(pngPage(c.page), c.quarters), path, &error)) << error;
        std::vector<std::string> told = {"read", path, "--json", "--direction", "horizontal"};
        if (c.vertical) told = {"read", path, "--json", "--vertical"};
        const json want = json::parse(run(told).out)["pages"][0];
        for (const bool byDefault : {false, true}) {
            std::vector<std::string> args = {"read", path, "--json"};
            if (!byDefault) args.insert(args.end(), {"--direction", "auto"});
            const Outcome found = run(args);
            ASSERT_EQ(found.exitCode, 0) << c.name << ": " << found.err;
            const json got = json::parse(found.out)["pages"][0];
            EXPECT_EQ(got["vertical"], c.vertical) << c.name << (byDefault ? ", by default" : "");
            EXPECT_EQ(got["text"], want["text"]) << c.name << (byDefault ? ", by default" : "");
            EXPECT_EQ(got["lines"], want["lines"]) << c.name << (byDefault ? ", by default" : "");
        }
    }
    // Told, the direction is as given: the vertical page read as lines.
    const json asLines = json::parse(run({"read", kVertical, "--json", "--direction", "horizontal"}).out)["pages"][0];
    EXPECT_EQ(asLines["vertical"], false);
    EXPECT_EQ(run({"read", kVertical, "--direction", "vertical"}).out, run({"read", kVertical, "--vertical"}).out);
    const Outcome bad = run({"read", kVertical, "--direction", "sideways"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("--direction takes auto, horizontal or vertical"), std::string::npos) << bad.err;
}

TEST_F(CliFormats, ALightOnDarkBandInALightPageIsReadAndTheSwitchKeepsItAsItIs) {
    // The first line of the page printed white on a black band.
    GreyImage page = pngPage(kPage);
    const std::string want = run({"read", kPage}).out;
    for (int32_t y = 8; y < 62; ++y) {
        for (int32_t x = 8; x < page.width - 8; ++x) {
            uint8_t& v = page.pixels[static_cast<size_t>(y) * page.width + x];
            v = static_cast<uint8_t>(255 - v);
        }
    }
    std::string error;
    const std::string path = dir_ + "/band.png";
    ASSERT_TRUE(nokari::page::writeGreyPng(page, path, &error)) << error;
    const Outcome on = run({"read", path});
    EXPECT_EQ(on.exitCode, 0) << on.err;
    EXPECT_EQ(on.out, want);
    const Outcome off = run({"read", path, "--no-inversion"});
    EXPECT_NE(off.out.substr(0, off.out.find('\n')), want.substr(0, want.find('\n'))) << off.out;
}

}  // namespace
