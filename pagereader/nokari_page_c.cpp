// nokari_page_c.cpp - the C interface of the page reader (nokari_page.h).
//
// Results are C structures inside C++ holders; the public structure is the
// holder's first member, so the free functions find the holder again. No
// C++ exception leaves this file.
#include "nokari_page.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "binarise.h"
#include "image_file.h"
#include "nokari.h"
#include "page_reader.h"
#include "user_words.h"

using namespace nokari::page;
namespace lm = nokari::lm;

static_assert(NOKARI_PAGE_MAX_SIDE == kMaxSide && NOKARI_PAGE_MAX_PIXELS == kMaxPixels, "limits agree");
static_assert(NOKARI_PAGE_BLANK == kPageBlank && NOKARI_PAGE_TOO_LARGE == kPageTooLarge &&
                  NOKARI_PAGE_ONLY_RULES == kPageOnlyRules && NOKARI_PAGE_ALL_INK == kPageAllInk &&
                  NOKARI_PAGE_FRAGMENTED == kPageFragmented && NOKARI_PAGE_MAX_RUNS == kMaxRuns,
              "statuses agree");
static_assert(NOKARI_IMAGE_MAX_PAGES == kMaxImagePages, "page limits agree");
static_assert(NOKARI_IMAGE_CANNOT_OPEN == static_cast<int>(ImageStatus::kCannotOpen) &&
                  NOKARI_IMAGE_MALFORMED == static_cast<int>(ImageStatus::kMalformed) &&
                  NOKARI_IMAGE_UNSUPPORTED == static_cast<int>(ImageStatus::kUnsupported) &&
                  NOKARI_PAGE_TOO_LARGE == static_cast<int>(ImageStatus::kTooLarge) &&
                  NOKARI_BAD_ARGUMENT == static_cast<int>(ImageStatus::kNoSuchPage),
              "image statuses agree");
static_assert(NOKARI_PAGE_MIN_DPI == kMinDpi && NOKARI_PAGE_MAX_DPI == kMaxDpi &&
                  NOKARI_PAGE_DEFAULT_DPI == DecodeOptions{}.dpi,
              "PDF limits agree");

namespace {

struct PageHolder {
    NokariPage page{};
    std::vector<NokariPageLine> lines;
    std::vector<NokariPageChar> chars;
    std::string text;
};

struct ImageHolder {
    NokariImage image{};
    GreyImage grey;
};

ReadOptions toOptions(const NokariReadOptions* options) {
    ReadOptions out;
    if (options != nullptr) {
        out.engineType = options->engineType;
        out.findDirection = options->vertical == NOKARI_DIRECTION_AUTO;
        out.vertical = options->vertical != 0 && !out.findDirection;
        out.threshold = options->threshold;
        out.findInverted = options->keepInverted == 0;
        out.findTurn = options->keepTurned == 0;
        out.straighten = options->keepSkewed == 0;
    }
    return out;
}

int32_t checkArguments(const uint8_t* grey, int32_t width, int32_t height, int32_t stride,
                       const NokariReadOptions* options) {
    if (grey == nullptr || width <= 0 || height <= 0 || stride < width) return NOKARI_BAD_ARGUMENT;
    if (options != nullptr && (options->threshold < -1 || options->threshold > 256)) return NOKARI_BAD_ARGUMENT;
    return checkPageSize(width, height);
}

NokariPageBox toBox(const Box& b) { return NokariPageBox{b.left, b.top, b.right, b.bottom}; }

void fillChar(const ReadChar& c, NokariPageChar* out) {
    std::memset(out, 0, sizeof *out);
    out->box = toBox(c.box);
    out->code = c.code;
    out->choice = static_cast<int32_t>(c.choice);
    out->candidateCount = c.guess.count;
    for (int i = 0; i < 9; ++i) {
        out->codes[i] = c.guess.codes[i];
        out->scores[i] = c.guess.scores[i];
    }
    out->fourthGapFlag = c.guess.fourthGapFlag;
    out->secondGapFlag = c.guess.secondGapFlag;
}

void copyMessage(const std::string& text, char* message, size_t size) {
    if (message == nullptr || size == 0) return;
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(message, text.data(), n);
    message[n] = '\0';
}

int32_t readPageWith(const uint8_t* grey, int32_t width, int32_t height, int32_t stride,
                     const NokariReadOptions* options, const lm::ContextModel* context, NokariPage** page);

}  // namespace

// The language model, the user's words and their mixture, as one object.
struct NokariContext {
    lm::LanguageModel model;
    lm::UserWords words;
    lm::ContextModel context{&model, &words};
};

extern "C" NOKARI_PAGE_API int32_t nokari_context_load(const char* modelPath, NokariContext** context, char* message,
                                                       size_t messageSize) {
    if (context == nullptr) return NOKARI_BAD_ARGUMENT;
    *context = nullptr;
    if (modelPath == nullptr) return NOKARI_BAD_ARGUMENT;
    try {
        std::unique_ptr<NokariContext> made(new NokariContext);
        std::string error;
        if (!made->model.load(modelPath, &error)) {
            copyMessage(error, message, messageSize);
            return error.rfind("cannot open", 0) == 0 ? NOKARI_IMAGE_CANNOT_OPEN : NOKARI_IMAGE_MALFORMED;
        }
        *context = made.release();
        return NOKARI_OK;
    } catch (const std::bad_alloc&) {
        copyMessage("out of memory loading the language model", message, messageSize);
        return NOKARI_OUT_OF_MEMORY;
    }
}

extern "C" NOKARI_PAGE_API int32_t nokari_context_add_words(NokariContext* context, const char* wordsPath,
                                                            char* message, size_t messageSize) {
    if (context == nullptr || wordsPath == nullptr) return NOKARI_BAD_ARGUMENT;
    try {
        std::string error;
        if (!context->words.loadFile(wordsPath, &error)) {
            copyMessage(error, message, messageSize);
            return NOKARI_IMAGE_CANNOT_OPEN;
        }
        return NOKARI_OK;
    } catch (const std::bad_alloc&) {
        copyMessage("out of memory reading the word list", message, messageSize);
        return NOKARI_OUT_OF_MEMORY;
    }
}

extern "C" NOKARI_PAGE_API void nokari_context_free(NokariContext** context) {
    if (context == nullptr) return;
    delete *context;
    *context = nullptr;
}

extern "C" NOKARI_PAGE_API int32_t nokari_page_read(const uint8_t* grey, int32_t width, int32_t height,
                                                    int32_t stride, const NokariReadOptions* options,
                                                    NokariPage** page) {
    return readPageWith(grey, width, height, stride, options, nullptr, page);
}

extern "C" NOKARI_PAGE_API int32_t nokari_page_read_in_context(const uint8_t* grey, int32_t width, int32_t height,
                                                               int32_t stride, const NokariReadOptions* options,
                                                               const NokariContext* context, NokariPage** page) {
    return readPageWith(grey, width, height, stride, options, context != nullptr ? &context->context : nullptr, page);
}

namespace {

int32_t readPageWith(const uint8_t* grey, int32_t width, int32_t height, int32_t stride,
                     const NokariReadOptions* options, const lm::ContextModel* context, NokariPage** page) {
    if (page == nullptr) return NOKARI_BAD_ARGUMENT;
    *page = nullptr;
    const int32_t check = checkArguments(grey, width, height, stride, options);
    if (check != NOKARI_OK) return check;
    try {
        const GreyView image(grey, width, height, static_cast<size_t>(stride));
        ReadOptions readOptions = toOptions(options);
        readOptions.context = context;
        EngineRecogniser recogniser(readOptions.engineType);
        ReadPage read;
        const int32_t status = readGreyPage(image, readOptions, recogniser, &read);
        if (status != kPageOk) return status;

        PageHolder* holder = new PageHolder;
        size_t charTotal = 0;
        for (const ReadLine& line : read.lines) charTotal += line.chars.size();
        holder->chars.resize(charTotal);
        holder->lines.resize(read.lines.size());
        size_t next = 0;
        for (size_t l = 0; l < read.lines.size(); ++l) {
            const ReadLine& line = read.lines[l];
            NokariPageLine& out = holder->lines[l];
            out.box = toBox(line.box);
            out.charCount = static_cast<int32_t>(line.chars.size());
            out.rubyOf = line.rubyOf;
            out.block = line.block;
            out.vertical = line.vertical ? 1 : 0;
            out.chars = holder->chars.data() + next;
            for (const ReadChar& c : line.chars) fillChar(c, &holder->chars[next++]);
        }
        holder->text = pageText(read);
        holder->page.width = read.width;
        holder->page.height = read.height;
        holder->page.threshold = read.threshold;
        holder->page.vertical = read.vertical ? 1 : 0;
        holder->page.lineCount = static_cast<int32_t>(holder->lines.size());
        holder->page.lines = holder->lines.data();
        holder->page.turned = 90 * read.quarterTurns;
        *page = &holder->page;
        return NOKARI_OK;
    } catch (const std::bad_alloc&) {
        return NOKARI_OUT_OF_MEMORY;
    }
}

}  // namespace

extern "C" NOKARI_PAGE_API int32_t nokari_page_read_char(const uint8_t* grey, int32_t width, int32_t height,
                                                         int32_t stride, const NokariPageBox* box,
                                                         const NokariReadOptions* options, NokariPageChar* out) {
    if (out == nullptr) return NOKARI_BAD_ARGUMENT;
    const int32_t check = checkArguments(grey, width, height, stride, options);
    if (check != NOKARI_OK) return check;
    try {
        const GreyView image(grey, width, height, static_cast<size_t>(stride));
        const ReadOptions readOptions = toOptions(options);
        const int32_t threshold = readOptions.threshold >= 0 ? readOptions.threshold : otsuThreshold(image);
        if (threshold < 0) return NOKARI_PAGE_BLANK;
        const InkImage ink = binarise(image, threshold);
        const Box region = box != nullptr ? Box{box->left, box->top, box->right, box->bottom} : Box{0, 0, width, height};
        EngineRecogniser recogniser(readOptions.engineType);
        ReadChar result;
        const int32_t status = readInkBox(ink, region, readOptions.vertical, recogniser, &result);
        if (status != kPageOk) return status;
        fillChar(result, out);
        return NOKARI_OK;
    } catch (const std::bad_alloc&) {
        return NOKARI_OUT_OF_MEMORY;
    }
}

extern "C" NOKARI_PAGE_API int32_t nokari_page_has_ink(const uint8_t* grey, int32_t width, int32_t height,
                                                       int32_t stride, int32_t threshold) {
    if (grey == nullptr || width <= 0 || height <= 0 || stride < width || threshold < -1 || threshold > 256) return -1;
    // The Otsu threshold exists exactly when there are two grey levels; a
    // given threshold needs one pixel below it.
    try {
        const GreyView image(grey, width, height, static_cast<size_t>(stride));
        if (threshold < 0) {
            // Otsu's threshold has a level below it whenever it exists: a
            // second grey level is enough, found without the histogram.
            const uint8_t first = image.row(0)[0];
            for (int32_t y = 0; y < height; ++y) {
                const uint8_t* row = image.row(y);
                for (int32_t x = 0; x < width; ++x) {
                    if (row[x] != first) return 1;
                }
            }
            return 0;
        }
        const int32_t level = threshold;
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = image.row(y);
            for (int32_t x = 0; x < width; ++x) {
                if (row[x] < level) return 1;
            }
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

extern "C" NOKARI_PAGE_API int32_t nokari_page_threshold(const uint8_t* grey, int32_t width, int32_t height,
                                                         int32_t stride) {
    if (grey == nullptr || width <= 0 || height <= 0 || stride < width) return -1;
    try {
        return otsuThreshold(GreyView(grey, width, height, static_cast<size_t>(stride)));
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

extern "C" NOKARI_PAGE_API void nokari_page_free(NokariPage** page) {
    if (page == nullptr || *page == nullptr) return;
    delete reinterpret_cast<PageHolder*>(*page);
    *page = nullptr;
}

extern "C" NOKARI_PAGE_API size_t nokari_page_text(const NokariPage* page, char* buffer, size_t size) {
    if (page == nullptr) {
        if (buffer != nullptr && size > 0) buffer[0] = '\0';
        return 0;
    }
    const std::string& text = reinterpret_cast<const PageHolder*>(page)->text;
    if (buffer != nullptr && size > 0) {
        const size_t n = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return text.size();
}

extern "C" NOKARI_PAGE_API int32_t nokari_image_load_page_dpi(const char* path, int32_t page, int32_t dpi,
                                                              NokariImage** image, char* message, size_t messageSize) {
    if (message != nullptr && messageSize > 0) message[0] = '\0';
    if (image == nullptr || path == nullptr) return NOKARI_BAD_ARGUMENT;
    if (dpi < kMinDpi || dpi > kMaxDpi) {
        *image = nullptr;
        return NOKARI_BAD_ARGUMENT;
    }
    *image = nullptr;
    try {
        // Owned here until it is handed out, so a failed allocation while
        // decoding does not leak it.
        std::unique_ptr<ImageHolder> holder(new ImageHolder);
        std::string why;
        int32_t pageCount = 0;
        DecodeOptions decode;
        decode.dpi = dpi;
        bool pagesLimited = false;
        const ImageStatus status =
            loadImageFile(path, page, decode, &holder->grey, &pageCount, &why, &pagesLimited);
        if (status != ImageStatus::kOk) {
            if (message != nullptr && messageSize > 0) {
                const size_t n = why.size() < messageSize - 1 ? why.size() : messageSize - 1;
                std::memcpy(message, why.data(), n);
                message[n] = '\0';
            }
            return static_cast<int32_t>(status);
        }
        holder->image.width = holder->grey.width;
        holder->image.height = holder->grey.height;
        holder->image.pixels = holder->grey.pixels.data();
        holder->image.pageCount = pageCount;
        holder->image.pagesLimited = pagesLimited ? 1 : 0;
        *image = &holder.release()->image;
        return NOKARI_OK;
    } catch (const std::bad_alloc&) {
        return NOKARI_OUT_OF_MEMORY;
    }
}

extern "C" NOKARI_PAGE_API int32_t nokari_image_load_page(const char* path, int32_t page, NokariImage** image,
                                                          char* message, size_t messageSize) {
    return nokari_image_load_page_dpi(path, page, NOKARI_PAGE_DEFAULT_DPI, image, message, messageSize);
}

extern "C" NOKARI_PAGE_API int32_t nokari_image_load(const char* path, NokariImage** image, char* message,
                                                     size_t messageSize) {
    return nokari_image_load_page_dpi(path, 0, NOKARI_PAGE_DEFAULT_DPI, image, message, messageSize);
}

extern "C" NOKARI_PAGE_API void nokari_image_free(NokariImage** image) {
    if (image == nullptr || *image == nullptr) return;
    delete reinterpret_cast<ImageHolder*>(*image);
    *image = nullptr;
}

extern "C" NOKARI_PAGE_API const char* nokari_page_status_name(int32_t status) {
    switch (status) {
        case NOKARI_OK: return "success";
        case NOKARI_BAD_ARGUMENT: return "bad argument";
        case NOKARI_OUT_OF_MEMORY: return "out of memory";
        case NOKARI_FILE_TOO_SHORT: return "data file too short or malformed";
        case NOKARI_FILE_CANNOT_OPEN: return "data file cannot be opened";
        case NOKARI_PAGE_BLANK: return "blank page";
        case NOKARI_PAGE_TOO_LARGE: return "image too large";
        case NOKARI_PAGE_ONLY_RULES: return "only rules and frames";
        case NOKARI_PAGE_ALL_INK: return "every pixel is ink";
        case NOKARI_PAGE_FRAGMENTED: return "ink too fragmented to be text";
        case NOKARI_IMAGE_CANNOT_OPEN: return "image file cannot be opened";
        case NOKARI_IMAGE_MALFORMED: return "malformed image file";
        case NOKARI_IMAGE_UNSUPPORTED: return "unsupported image format";
        case NOKARI_WRITE_FAILED: return "output cannot be written";
        case NOKARI_FONT_MISSING: return "font missing";
        default: return "unknown status";
    }
}
