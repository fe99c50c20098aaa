// main.cpp - the nokari command: recognise characters and read pages.
//
//   nokari char IMAGE [--box L,T,R,B] [--vertical] [--type 3|9] [--threshold N] [--dpi N] [--json]
//   nokari read IMAGE... [--vertical | --direction auto|horizontal|vertical]
//                        [--type 3|9] [--threshold N] [--dpi N] [--pages N-M]
//                        [--format text|json|hocr|alto|tsv|pdf] [--overlay FILE.png] [--no-inversion] [--no-turn]
//                        [--no-deskew]
//                        [--progress|--no-progress] [--no-context | --words FILE] [-j N]
//
// Images are read (read: every page of a multi-page TIFF or PDF; char: the first; "-": standard input)
// and pages segmented by the page reader (nokari_page.h);
// characters are recognised by the engine (nokari.h). Messages go to
// standard error as "nokari: FILE: what is wrong"; the exit codes are in
// exit_codes.h and docs/cli.md.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "checked_output.h"
#include "document_output.h"
#include "engine_session.h"
#include "exit_codes.h"
#include "json_writer.h"
#include "nokari.h"
#include "nokari_page.h"
#include "ordered_pages.h"
#include "standard_input.h"

namespace nokari::cli {
namespace {

const char kUsage[] =
    "Usage:\n"
    "  nokari char IMAGE [--box L,T,R,B] [--vertical] [--type 3|9] [--threshold N] [--dpi N] [--json]\n"
    "  nokari read IMAGE... [--vertical | --direction auto|horizontal|vertical]\n"
    "                       [--type 3|9] [--threshold N] [--dpi N] [--pages N-M]\n"
    "                       [--format text|json|hocr|alto|tsv|pdf] [--overlay FILE.png]\n"
    "                       [--no-inversion] [--no-turn] [--no-deskew] [--progress|--no-progress]\n"
    "                       [--no-context | --words FILE] [-j N]\n"
    "  nokari --help | --version\n"
    "\n"
    "Commands:\n"
    "  char   recognise one character: the whole image, or the box L,T,R,B\n"
    "         (pixels; right and bottom exclusive), on the first page of a\n"
    "         multi-page TIFF; prints the candidates, best first, with their\n"
    "         scores (0..254, smaller is better) and the two gap flags\n"
    "  read   read pages or text lines; prints their text, one line per line\n"
    "         (ruby, the small kana beside kanji, left out; --json marks it);\n"
    "         every page of a multi-page TIFF or PDF, each after the first\n"
    "         preceded by a form feed; IMAGE - reads standard input\n"
    "\n"
    "Options:\n"
    "  --vertical     vertical text: columns right to left, characters top to\n"
    "                 bottom (sets the engine's vertical flag)\n"
    "  --direction D  (read) auto (told by the layout of each page; the default),\n"
    "                 horizontal or vertical (as --vertical)\n"
    "  --type 3|9     engine type: 3 base dictionary (default), 9 base and\n"
    "                 second dictionary\n"
    "  --threshold N  ink where grey < N (0..256); default: Otsu's threshold\n"
    "  --json         JSON output: per character its box, codes, scores, flags\n"
    "  --text         plain text output (the default for read)\n"
    "  --format F     (read) text, json (as --json), hocr, alto (ALTO XML), tsv, or\n"
    "                 pdf (the pages with their text searchable); one document\n"
    "  --overlay FILE.png  (read) draw the line and character boxes over the\n"
    "                 page, coloured by confidence (FILE-2.png ... for more pages)\n"
    "  --dpi N        PDF pages are rasterised at N dots per inch (30..1200,\n"
    "                 default 300); also the page size of --format pdf\n"
    "  --pages N-M    (read) only pages N to M of each file (N, N-M or N-)\n"
    "  --no-inversion (read) read a page that is mostly ink (light text on a\n"
    "                 dark ground), or a dark box of light text, as it is, not\n"
    "                 with ink and ground swapped\n"
    "  --no-turn      (read) read a page that reads poorly as it is, not also\n"
    "                 turned by quarters to find it upright\n"
    "  --no-deskew    (read) read a page laid askew as it is, not straightened\n"
    "  --progress     show progress on standard error (default: when it is a\n"
    "                 terminal and there are several files); --no-progress\n"
    "  --no-context   (read) each box alone: no language model over the line\n"
    "  --words FILE   (read) add the words of FILE (UTF-8, one a line) to the\n"
    "                 language model for this run\n"
    "  -j N, --jobs N (read) read N pages at a time (1..1024; default: one per\n"
    "                 core); the output is the same, in the same order\n"
    "\n"
    "Images: PNG, JPEG, TIFF, WebP, PDF, PBM/PGM/PPM/PAM; at most 30000 pixels\n"
    "a side and 150000000 pixels in all, per page; the first 10000 pages of a\n"
    "TIFF or PDF file (exit code 6 when it holds more). Dictionaries:\n"
    "NOKARI_DATA_DIR, else the default folder.\n"
    "\n"
    "Exit codes: 0 success, 2 usage, 3 image cannot be opened, 4 image\n"
    "malformed or truncated, 5 unsupported format, 6 image too large, 7 blank\n"
    "page or box, 8 dictionary file missing, 9 dictionary file too short or\n"
    "malformed, 10 engine failure, 11 standard output (or an overlay) cannot be\n"
    "written (then nothing more is read). With several files or pages every one\n"
    "is tried and the exit code is that of the first failure.\n";

// The most worker threads of `nokari read -j`.
constexpr long kMaxJobs = 1024;

struct Options {
    std::string command;
    std::vector<std::string> files;
    bool vertical = false;
    bool autoDirection = true;  // --direction auto, the default for read
    int32_t engineType = NOKARI_ENGINE_BASE;
    int32_t threshold = -1;
    bool json = false;
    int32_t document = 0;  // NOKARI_FORMAT_* of --format, 0 for text and json
    int32_t dpi = NOKARI_PAGE_DEFAULT_DPI;
    int32_t firstPage = 1;          // --pages, from 1
    int32_t lastPage = INT32_MAX;
    std::string overlay;
    bool keepInverted = false;  // --no-inversion
    bool keepTurned = false;    // --no-turn
    bool keepSkewed = false;    // --no-deskew
    std::string standardInput;  // where "-" was kept
    bool haveBox = false;
    NokariPageBox box{};
    int progress = -1;  // -1 automatic, 0 off, 1 on
    bool context = true;  // read: the language model over each line
    std::string words;    // read: the user's word list
    int jobs = 0;         // read: worker threads; 0 until parsed (then all cores unless -j)
};

// An empty file name leaves out the FILE part, for messages that concern no image, such as usage
// errors and dictionary failures. Standard output is kept for results, so that it can be piped or
// parsed.
void report(const std::string& file, const std::string& message) {
    if (file.empty()) {
        std::fprintf(stderr, "nokari: %s\n", message.c_str());
    } else {
        std::fprintf(stderr, "nokari: %s: %s\n", file.c_str(), message.c_str());
    }
}

// Answers the usage code, so that a caller can report the error and leave in one return statement.
int usageError(const std::string& message) {
    report("", message);
    std::fprintf(stderr, "Try 'nokari --help'.\n");
    return kExitUsage;
}

// Accepts a decimal number only if the whole string is used up and the value lies in low..high,
// both included; *value is written only on success. "12x" stops at the x and fails. An empty
// string is refused first, since strtol would answer 0 for it with `end` at the terminator.
bool parseInt(const std::string& text, long low, long high, long* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtol shows overflow by setting errno and clamping the result, but it does not clear errno
    // on success, so a value left by an earlier call would look like a failure here.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    *value = v;
    return true;
}

// Takes exactly four numbers in the order left, top, right, bottom. "10,20,110,60" is a box 100
// pixels wide and 40 high, since right and bottom are exclusive. The image size is not known yet,
// so runChar checks the box against it later.
bool parseBox(const std::string& text, NokariPageBox* box) {
    long values[4];
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = text.find(',', start);
        // The first three numbers must be followed by a comma and the fourth must not: "1,2,3"
        // fails at i = 2 and "1,2,3,4,5" at i = 3.
        if ((i < 3) != (comma != std::string::npos)) return false;
        const std::string part = text.substr(start, i < 3 ? comma - start : std::string::npos);
        if (!parseInt(part, 0, NOKARI_PAGE_MAX_SIDE, &values[i])) return false;
        // After the fourth number `comma` is npos and the unsigned sum wraps to 0; the loop ends
        // there, so that value is not used.
        start = comma + 1;
    }
    *box = NokariPageBox{static_cast<int32_t>(values[0]), static_cast<int32_t>(values[1]),
                         static_cast<int32_t>(values[2]), static_cast<int32_t>(values[3])};
    // Empty and reversed boxes are refused, so an accepted box is at least one pixel wide and
    // high.
    return box->right > box->left && box->bottom > box->top;
}

// "N", "N-M" or "N-": pages from 1.
bool parsePages(const std::string& text, int32_t* first, int32_t* last) {
    const size_t dash = text.find('-');
    long a = 0;
    long b = INT32_MAX;
    if (!parseInt(text.substr(0, dash), 1, INT32_MAX, &a)) return false;
    if (dash == std::string::npos) {
        b = a;
    } else if (dash + 1 < text.size() && !parseInt(text.substr(dash + 1), 1, INT32_MAX, &b)) {
        return false;
    }
    *first = static_cast<int32_t>(a);
    *last = static_cast<int32_t>(b);
    return a <= b;
}

// Parses the command line; answers kExitOk, kExitUsage, or -1 when help or
// the version was printed.
int parseArguments(int argc, char** argv, Options* o) {
    if (argc < 2) return usageError("no command given");
    const std::string first = argv[1];
    if (first == "--help" || first == "-h" || first == "help") {
        writeOutput(kUsage);
        return -1;
    }
    if (first == "--version") {
        writeOutput(std::string("nokari ") + NOKARI_VERSION_STRING + "\n");
        return -1;
    }
    if (first != "char" && first != "read") return usageError("unknown command '" + first + "'");
    o->command = first;
    bool text = false;
    bool formatGiven = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            writeOutput(kUsage);
            return -1;
        } else if (arg == "--vertical") {
            o->vertical = true;
            o->autoDirection = false;
        } else if (arg == "--direction" && o->command == "read") {
            if (!value(&v) || (v != "auto" && v != "horizontal" && v != "vertical")) {
                return usageError("--direction takes auto, horizontal or vertical");
            }
            o->vertical = v == "vertical";
            o->autoDirection = v == "auto";
        } else if (arg == "--json") {
            o->json = true;
        } else if (arg == "--text" && o->command == "read") {
            text = true;
        } else if (arg == "--progress" && o->command == "read") {
            o->progress = 1;
        } else if (arg == "--no-progress" && o->command == "read") {
            o->progress = 0;
        } else if (arg == "--no-context" && o->command == "read") {
            o->context = false;
        } else if ((arg == "-j" || arg == "--jobs" || (arg.rfind("-j", 0) == 0 && arg.size() > 2)) &&
                   o->command == "read") {
            long n = 0;
            if (arg.size() > 2 && arg[1] == 'j') {
                v = arg.substr(2);
            } else if (!value(&v)) {
                v.clear();
            }
            if (!parseInt(v, 1, kMaxJobs, &n)) {
                return usageError(std::string(arg[1] == '-' ? "--jobs" : "-j") + " takes a number from 1 to " +
                                  std::to_string(kMaxJobs));
            }
            o->jobs = static_cast<int>(n);
        } else if (arg == "--words" && o->command == "read") {
            if (!value(&v) || v.empty()) return usageError("--words takes a file of words");
            o->words = v;
        } else if (arg == "--type") {
            long t = 0;
            if (!value(&v) || !parseInt(v, 0, 99, &t) || (t != 3 && t != 9)) return usageError("--type takes 3 or 9");
            o->engineType = static_cast<int32_t>(t);
        } else if (arg == "--threshold") {
            long t = 0;
            if (!value(&v) || !parseInt(v, 0, 256, &t)) return usageError("--threshold takes a number from 0 to 256");
            o->threshold = static_cast<int32_t>(t);
        } else if (arg == "--format" && o->command == "read") {
            if (!value(&v) || (v != "text" && v != "json" && documentFormatOf(v) == 0)) {
                return usageError("--format takes text, json, hocr, alto, tsv or pdf");
            }
            if (formatGiven) return usageError("--format is given twice");
            formatGiven = true;
            o->json = o->json || v == "json";
            text = text || v == "text";
            o->document = documentFormatOf(v);
        } else if (arg == "--dpi") {
            long d = 0;
            if (!value(&v) || !parseInt(v, NOKARI_PAGE_MIN_DPI, NOKARI_PAGE_MAX_DPI, &d)) {
                return usageError("--dpi takes a number from 30 to 1200");
            }
            o->dpi = static_cast<int32_t>(d);
        } else if (arg == "--pages" && o->command == "read") {
            if (!value(&v) || !parsePages(v, &o->firstPage, &o->lastPage)) {
                return usageError("--pages takes N, N-M or N- (pages from 1, N <= M)");
            }
        } else if (arg == "--no-inversion" && o->command == "read") {
            o->keepInverted = true;
        } else if (arg == "--no-turn" && o->command == "read") {
            o->keepTurned = true;
        } else if (arg == "--no-deskew" && o->command == "read") {
            o->keepSkewed = true;
        } else if (arg == "--overlay" && o->command == "read") {
            if (!value(&v) || v.empty()) return usageError("--overlay takes a PNG file name");
            o->overlay = v;
        } else if (arg == "--box" && o->command == "char") {
            if (!value(&v) || !parseBox(v, &o->box)) {
                return usageError("--box takes L,T,R,B: four pixel numbers with L < R and T < B");
            }
            o->haveBox = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option '" + arg + "' for " + o->command);
        } else {
            o->files.push_back(arg);
        }
    }
    if ((text && o->json) || (o->document != 0 && (text || o->json))) {
        return usageError("--json, --text and --format name different outputs: give one");
    }
    if (std::count(o->files.begin(), o->files.end(), "-") > 1) return usageError("standard input (-) can be read once");
    if (!o->context && !o->words.empty()) return usageError("--words needs the language model: not with --no-context");
    if (o->files.empty()) return usageError("no image file given");
    if (o->jobs == 0) o->jobs = std::min(availableCores(), static_cast<int>(kMaxJobs));
    if (o->command == "char" && o->files.size() != 1) return usageError("char takes exactly one image");
    return kExitOk;
}

int imageExitCode(int32_t status) {
    switch (status) {
        case NOKARI_IMAGE_CANNOT_OPEN: return kExitCannotOpen;
        case NOKARI_IMAGE_MALFORMED: return kExitMalformed;
        case NOKARI_IMAGE_UNSUPPORTED: return kExitUnsupported;
        case NOKARI_PAGE_TOO_LARGE: return kExitTooLarge;
        case NOKARI_PAGE_BLANK: return kExitBlank;
        case NOKARI_BAD_ARGUMENT: return kExitUsage;  // a page beyond the last (--pages)
        case NOKARI_PAGE_ONLY_RULES: return kExitBlank;
        case NOKARI_PAGE_ALL_INK: return kExitBlank;
        case NOKARI_PAGE_FRAGMENTED: return kExitBlank;
        default: return kExitEngine;
    }
}

// Other statuses are shown with both number and name, so that a report from a user can be matched
// to the constant.
std::string engineFailure(int32_t status) {
    if (status == NOKARI_OUT_OF_MEMORY) return "out of memory during recognition";
    return "the engine failed (status " + std::to_string(status) + ": " + nokari_page_status_name(status) + ")";
}

// Writes the edges in the order that --box takes, for example [10,20,110,60]. runChar uses it in
// an error message as well as in JSON.
std::string boxJson(const NokariPageBox& b) {
    return "[" + std::to_string(b.left) + "," + std::to_string(b.top) + "," + std::to_string(b.right) + "," +
           std::to_string(b.bottom) + "]";
}

const char* choiceName(int32_t choice) {
    switch (choice) {
        case NOKARI_CHOICE_SIZE: return "size";
        case NOKARI_CHOICE_BAR_LENGTH: return "bar-length";
        case NOKARI_CHOICE_NEIGHBOURS: return "neighbours";
        case NOKARI_CHOICE_SPACING: return "spacing";
        case NOKARI_CHOICE_CONTEXT: return "context";
        default: return "engine";
    }
}

// The outer text and code come from c.code, separately from the candidate list. The candidates
// come from the parallel arrays codes and scores, of which only the first candidateCount entries
// are used.
std::string charJson(const NokariPageChar& c) {
    std::string out = "{\"box\":" + boxJson(c.box) + ",\"text\":" + jsonString(codeText(c.code)) +
                      ",\"code\":" + jsonString(codeName(c.code)) + ",\"choice\":\"" + choiceName(c.choice) +
                      "\",\"candidates\":[";
    for (int i = 0; i < c.candidateCount; ++i) {
        if (i > 0) out += ",";
        out += "{\"text\":" + jsonString(codeText(c.codes[i])) + ",\"code\":" + jsonString(codeName(c.codes[i])) +
               ",\"score\":" + std::to_string(c.scores[i]) + "}";
    }
    out += "],\"fourthGapFlag\":" + std::to_string(c.fourthGapFlag) +
           ",\"secondGapFlag\":" + std::to_string(c.secondGapFlag) + "}";
    return out;
}

// `page`: 1-based page number, or 0 for a failure of the whole file.
std::string errorJson(const std::string& file, int32_t page, int exitCode, const std::string& message) {
    // For page 0 the member is left out instead of being written as 0. File "a.png", page 2, exit
    // code 7 and message "blank" give
    // {"file":"a.png","page":2,"error":{"exit":7,"message":"blank"}}.
    return "{\"file\":" + jsonString(file) + (page > 0 ? ",\"page\":" + std::to_string(page) : std::string()) +
           ",\"error\":{\"exit\":" + std::to_string(exitCode) + ",\"message\":" + jsonString(message) + "}}";
}

// Loads page `page` (0-based) of an image; on failure answers the exit code
// with `message` set.
int loadImage(const Options& o, const std::string& file, int32_t page, NokariImage** image, std::string* message) {
    char why[512];
    const std::string& path = file == "-" ? o.standardInput : file;
    const int32_t status = nokari_image_load_page_dpi(path.c_str(), page, o.dpi, image, why, sizeof why);
    if (status == NOKARI_OK) return kExitOk;
    *message = status == NOKARI_OUT_OF_MEMORY ? std::string("out of memory reading the image") : std::string(why);
    return status == NOKARI_OUT_OF_MEMORY ? kExitEngine : imageExitCode(status);
}

int runChar(const Options& o) {
    const std::string& file = o.files[0];
    NokariImage* image = nullptr;
    std::string message;
    int code = loadImage(o, file, 0, &image, &message);
    if (code != kExitOk) {
        report(file, message);
        return code;
    }
    NokariPageBox box = o.haveBox ? o.box : NokariPageBox{0, 0, image->width, image->height};
    if (box.right > image->width || box.bottom > image->height) {
        report(file, "box " + boxJson(box) + " lies outside the image of " + std::to_string(image->width) + " x " +
                         std::to_string(image->height) + " pixels");
        nokari_image_free(&image);
        return kExitUsage;
    }
    // Whether the box holds ink is known before the dictionaries are needed;
    // the threshold is the page's, as the recognition uses it.
    {
        const int32_t threshold =
            o.threshold >= 0 ? o.threshold : nokari_page_threshold(image->pixels, image->width, image->height, image->width);
        const uint8_t* origin = image->pixels + static_cast<size_t>(box.top) * image->width + box.left;
        if (threshold < 0 ||
            nokari_page_has_ink(origin, box.right - box.left, box.bottom - box.top, image->width, threshold) == 0) {
            report(file, o.haveBox ? "no ink in the box" : "blank image: no ink found");
            nokari_image_free(&image);
            return kExitBlank;
        }
    }
    EngineSession engine(o.engineType);
    code = engine.ensureLoaded(&message);
    if (code != kExitOk) {
        report("", message);
        nokari_image_free(&image);
        return code;
    }
    if (!engine.warning().empty()) report("", "warning: " + engine.warning());
    NokariReadOptions options{};
    options.engineType = o.engineType;
    options.vertical = o.vertical ? 1 : 0;
    options.threshold = o.threshold;
    NokariPageChar result{};
    const int32_t status =
        nokari_page_read_char(image->pixels, image->width, image->height, image->width, &box, &options, &result);
    nokari_image_free(&image);
    if (status == NOKARI_PAGE_BLANK) {
        report(file, o.haveBox ? "no ink in the box" : "blank image: no ink found");
        return kExitBlank;
    }
    if (status != NOKARI_OK) {
        report(file, engineFailure(status));
        return kExitEngine;
    }
    if (o.json) {
        std::string out = "{\"file\":" + jsonString(file) + ",\"box\":" + boxJson(box) +
                          ",\"vertical\":" + (o.vertical ? "true" : "false") +
                          ",\"engineType\":" + std::to_string(o.engineType) + ",\"candidates\":[";
        for (int i = 0; i < result.candidateCount; ++i) {
            if (i > 0) out += ",";
            out += "{\"text\":" + jsonString(codeText(result.codes[i])) +
                   ",\"code\":" + jsonString(codeName(result.codes[i])) +
                   ",\"score\":" + std::to_string(result.scores[i]) + "}";
        }
        out += "],\"fourthGapFlag\":" + std::to_string(result.fourthGapFlag) +
               ",\"secondGapFlag\":" + std::to_string(result.secondGapFlag) + "}\n";
        writeOutput(out);
    } else {
        for (int i = 0; i < result.candidateCount; ++i) {
            printOutput("%d\t%s\t%s\t%d\n", i + 1, codeText(result.codes[i]).c_str(), codeName(result.codes[i]).c_str(),
                        result.scores[i]);
        }
        printOutput("fourthGapFlag\t%d\nsecondGapFlag\t%d\n", result.fourthGapFlag, result.secondGapFlag);
    }
    return kExitOk;
}

// `number`: the page's 1-based number within its file.
std::string pageJson(const std::string& file, int32_t number, const NokariPage& page, const std::string& text) {
    std::string out = "{\"file\":" + jsonString(file) + ",\"page\":" + std::to_string(number) + ",\"width\":" + std::to_string(page.width) +
                      ",\"height\":" + std::to_string(page.height) + ",\"vertical\":" +
                      (page.vertical ? "true" : "false") + ",\"threshold\":" + std::to_string(page.threshold) +
                      ",\"turned\":" + std::to_string(page.turned) +
                      ",\"text\":" + jsonString(text) + ",\"lines\":[";
    for (int l = 0; l < page.lineCount; ++l) {
        const NokariPageLine& line = page.lines[l];
        std::string lineText;
        for (int c = 0; c < line.charCount; ++c) lineText += codeText(line.chars[c].code);
        if (l > 0) out += ",";
        out += "{\"box\":" + boxJson(line.box) + ",\"text\":" + jsonString(lineText) +
               ",\"block\":" + std::to_string(line.block);
        if (line.rubyOf >= 0) out += ",\"rubyOf\":" + std::to_string(line.rubyOf);
        // A page may mix both directions: a line names its own when it differs.
        if ((line.vertical != 0) != (page.vertical != 0)) {
            out += line.vertical ? ",\"vertical\":true" : ",\"vertical\":false";
        }
        out += ",\"chars\":[";
        for (int c = 0; c < line.charCount; ++c) {
            if (c > 0) out += ",";
            out += charJson(line.chars[c]);
        }
        out += "]}";
    }
    out += "]}";
    return out;
}

std::string pagesJson(const std::vector<std::string>& entries) {
    std::string out = "{\"pages\":[";
    // The comma goes before each entry but the first: entries A and B give {"pages":[A,B]}, none
    // give {"pages":[]}. Entries must already be JSON, as nothing is escaped here.
    for (size_t p = 0; p < entries.size(); ++p) out += (p ? "," : "") + entries[p];
    return out + "]}\n";
}

struct ImageFree {
    void operator()(NokariImage* image) const { nokari_image_free(&image); }
};
struct PageFree {
    void operator()(NokariPage* page) const { nokari_page_free(&page); }
};

// One page as a worker read it, for the writer to put out in order.
struct PageResult {
    int code = kExitOk;
    std::string message;
    bool fileFailed = false;   // the first page could not be decoded: the file fails as a whole
    int32_t pageCount = 1;     // of the first page: the pages of the file
    bool pagesLimited = false;
    bool neededEngine = false;  // the page has ink: the engine was (to be) loaded for it
    std::string output;         // its text, or its JSON entry
    // Kept for documents and overlays (a blank page's image too).
    std::unique_ptr<NokariImage, ImageFree> image;
    std::unique_ptr<NokariPage, PageFree> page;
};

struct ReadSetup {
    const Options* o;
    EngineSession* engine;
    const NokariContext* context;
    NokariReadOptions options;
    bool keepImages;  // a document or overlays need the page images
};

// Reads page `p` (0-based) of `file`; runs on a worker thread. The first
// page tells how many pages follow (setEnd).
PageResult readOnePage(const ReadSetup& s, const std::string& file, int32_t p,
                       const OrderedPages<PageResult>::SetEnd& setEnd) {
    const Options& o = *s.o;
    PageResult r;
    NokariImage* loaded = nullptr;
    r.code = loadImage(o, file, p, &loaded, &r.message);
    r.image.reset(loaded);
    if (p == o.firstPage - 1) {
        r.pageCount = p + 1;
        if (r.code == kExitOk) {
            r.pageCount = loaded->pageCount > 1 ? loaded->pageCount : 1;
            r.pagesLimited = loaded->pagesLimited != 0;
        }
        setEnd(r.code == kExitOk ? std::min(r.pageCount, o.lastPage) : p + 1);
        if (r.code != kExitOk) {
            r.fileFailed = true;
            if (r.code == kExitUsage) r.message = "--pages asks for page " + std::to_string(p + 1) + ": " + r.message;
            return r;
        }
    }
    if (r.code == kExitOk &&
        nokari_page_has_ink(loaded->pixels, loaded->width, loaded->height, loaded->width, o.threshold) == 0) {
        r.code = kExitBlank;
        r.message = "blank page: no ink found";
    }
    if (r.code == kExitOk) {
        r.neededEngine = true;
        std::string engineMessage;
        if (s.engine->ensureLoaded(&engineMessage) != kExitOk) {
            r.image.reset();  // the writer reports the engine's failure
            return r;
        }
        NokariPage* page = nullptr;
        const int32_t status = nokari_page_read_in_context(loaded->pixels, loaded->width, loaded->height,
                                                           loaded->width, &s.options, s.context, &page);
        r.page.reset(page);
        if (status == NOKARI_OK) {
            std::string text(nokari_page_text(page, nullptr, 0), '\0');
            nokari_page_text(page, &text[0], text.size() + 1);
            r.output = o.json ? pageJson(file, p + 1, *page, text) : text;
        } else if (imageExitCode(status) == kExitBlank || status == NOKARI_PAGE_TOO_LARGE) {
            r.code = imageExitCode(status);
            r.message = status == NOKARI_PAGE_BLANK       ? "blank page: no ink found"
                        : status == NOKARI_PAGE_TOO_LARGE ? "image too large"
                                                          : std::string("blank page: ") + nokari_page_status_name(status);
        } else {
            r.code = kExitEngine;
            r.message = engineFailure(status);
        }
    }
    // Documents and overlays show blank pages too: the image without text.
    if (!s.keepImages || (r.code != kExitOk && r.code != kExitBlank)) r.image.reset();
    if (!s.keepImages) r.page.reset();
    return r;
}

// Reads every page of every file on `o.jobs` threads and writes the
// results in file and page order, as one thread would. A page that fails
// is reported and the next page is still read; the file fails as a whole
// only when its first page cannot be decoded (the number of pages is not
// known then) and the run stops when the dictionaries cannot be loaded.
int runRead(const Options& o) {
    EngineSession engine(o.engineType);
    // The language model is optional: missing or damaged, the run says so
    // and reads each box alone. A word list that cannot be read fails.
    struct ContextHolder {
        NokariContext* context = nullptr;
        ~ContextHolder() { nokari_context_free(&context); }
    } holder;
    if (o.context) {
        char message[1024];
        const std::string modelPath = dataFilePath("nokari-lm.bin");
        if (nokari_context_load(modelPath.c_str(), &holder.context, message, sizeof message) != NOKARI_OK) {
            report("", std::string("warning: ") + message + "; reading each box alone" +
                           (o.words.empty() ? "" : ", without the words of " + o.words));
        } else if (!o.words.empty() &&
                   nokari_context_add_words(holder.context, o.words.c_str(), message, sizeof message) != NOKARI_OK) {
            report("", message);
            return kExitCannotOpen;
        }
    }
    const bool showProgress = o.progress == 1 || (o.progress == -1 && o.files.size() > 1 && isatty(2));
    int firstFailure = kExitOk;
    std::vector<std::string> jsonPages;
    const size_t count = o.files.size();
    const ReadSetup setup{&o, &engine, holder.context,
                          NokariReadOptions{o.engineType, o.autoDirection ? NOKARI_DIRECTION_AUTO : o.vertical ? 1 : 0,
                                            o.threshold, o.keepInverted ? 1 : 0, o.keepTurned ? 1 : 0,
                                            o.keepSkewed ? 1 : 0},
                          o.document != 0 || !o.overlay.empty()};
    // hOCR, ALTO, TSV, PDF: one document of every page read.
    std::unique_ptr<DocumentOutput> document(o.document != 0 ? new DocumentOutput(o.document) : nullptr);
    int32_t pagesRead = 0;
    bool engineChecked = false;
    const int32_t firstPage = o.firstPage - 1;
    // Declared last: its workers stop before the engine and the context go.
    OrderedPages<PageResult> pages(count, firstPage, o.jobs,
                                   [&](size_t i, int32_t p, const OrderedPages<PageResult>::SetEnd& setEnd) {
                                       return readOnePage(setup, o.files[i], p, setEnd);
                                   });
    size_t i = 0;
    int32_t p = 0;
    PageResult r;
    std::string file;
    int32_t pageCount = 1;
    bool pagesLimited = false;
    bool headerShown = false;
    bool started = false;  // a file's first page is out
    // A file's closing words, once its last page is out.
    auto endFile = [&]() {
        if (!pagesLimited) return;
        const std::string message = "only the first " + std::to_string(NOKARI_IMAGE_MAX_PAGES) +
                                    " pages were read: the file holds more";
        report(file, message);
        if (o.json) jsonPages.push_back(errorJson(file, 0, kExitTooLarge, message));
        if (firstFailure == kExitOk) firstFailure = kExitTooLarge;
    };
    // Once output fails, nothing more is read: the text would be lost.
    while (!outputFailed() && pages.next(&i, &p, &r)) {
        if (p == firstPage) {
            if (started) endFile();
            started = true;
            file = o.files[i];
            pageCount = r.pageCount;
            pagesLimited = r.pagesLimited;
            headerShown = false;
        }
        // Plain output: the header once per file, before its first output.
        auto startOutput = [&]() {
            if (count > 1 && !headerShown) printOutput("==> %s <==\n", file.c_str());
            headerShown = true;
        };
        if (showProgress) {
            if (pageCount > 1) {
                std::fprintf(stderr, "nokari: [%zu/%zu] %s page %d/%d\n", i + 1, count, file.c_str(), p + 1, pageCount);
            } else {
                std::fprintf(stderr, "nokari: [%zu/%zu] %s\n", i + 1, count, file.c_str());
            }
        }
        if (r.fileFailed) {
            report(file, r.message);
            if (o.json) jsonPages.push_back(errorJson(file, 0, r.code, r.message));
            if (firstFailure == kExitOk) firstFailure = r.code;
            continue;
        }
        // Every page after the first starts with a form feed, also one
        // that fails, so that page k always follows the (k-1)-th.
        if (!o.json && o.document == 0 && p > firstPage) {
            startOutput();
            writeOutput("\f");
        }
        if (r.neededEngine && !engineChecked) {
            engineChecked = true;
            std::string engineMessage;
            const int engineCode = engine.ensureLoaded(&engineMessage);
            if (engineCode != kExitOk) {
                // Without dictionaries no page can be read: stop here.
                report("", engineMessage);
                if (o.json) {
                    jsonPages.push_back(errorJson(file, p + 1, engineCode, engineMessage));
                    writeOutput(pagesJson(jsonPages));
                }
                return firstFailure != kExitOk ? firstFailure : engineCode;
            }
            const std::string warning = engine.warning();
            if (!warning.empty()) report("", "warning: " + warning);
        }
        if (r.code == kExitOk) {
            if (o.json) {
                jsonPages.push_back(std::move(r.output));
            } else if (o.document == 0) {
                startOutput();
                writeOutput(r.output);
                flushOutput();
            }
        }
        if (r.image != nullptr) {
            std::string outputMessage;
            const int outputCode = writePageOutputs(document.get(), o.overlay, r.page.get(), *r.image, file, p + 1,
                                                    o.dpi, ++pagesRead, &outputMessage);
            if (outputCode != kExitOk) {
                // Nothing more can be written: stop here.
                if (!outputMessage.empty()) report("", outputMessage);
                return firstFailure != kExitOk ? firstFailure : outputCode;
            }
        }
        if (r.code != kExitOk) {
            report(pageCount > 1 ? file + ": page " + std::to_string(p + 1) + " of " + std::to_string(pageCount) : file,
                   r.message);
            if (o.json) jsonPages.push_back(errorJson(file, p + 1, r.code, r.message));
            if (firstFailure == kExitOk) firstFailure = r.code;
        }
    }
    if (started) endFile();
    if (o.json) writeOutput(pagesJson(jsonPages));
    if (document != nullptr) {
        std::string message;
        const int code = document->finish(&message);
        if (code != kExitOk && !message.empty()) report("", message);
        if (code != kExitOk && firstFailure == kExitOk) firstFailure = code;
    }
    return firstFailure;
}

}  // namespace
}  // namespace nokari::cli

// The fuzz target of the command line compiles this file without main.
#ifndef NOKARI_CLI_WITHOUT_MAIN
int main(int argc, char** argv) {
    using namespace nokari::cli;
    Options options;
    const int parsed = parseArguments(argc, argv, &options);
    if (parsed == -1) return finishOutput(kExitOk);
    if (parsed != kExitOk) return finishOutput(parsed);
    if (std::find(options.files.begin(), options.files.end(), "-") != options.files.end()) {
        std::string message;
        options.standardInput = spoolStandardInput(&message);
        if (options.standardInput.empty()) {
            report("-", message);
            return finishOutput(kExitCannotOpen);
        }
    }
    return finishOutput(options.command == "char" ? runChar(options) : runRead(options));
}
#endif
