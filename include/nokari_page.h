/*
 * nokari_page.h - the Nokari page reader: whole pages and text lines.
 *
 * The page reader turns a grey page image into lines of characters: it
 * binarises the page (Otsu's threshold unless one is given), finds the lines
 * (top to bottom; for vertical text the columns, right to left) and their
 * characters (left to right; top to bottom), merges fragments into
 * pitch-sized boxes with the engine's scores deciding ambiguous merges,
 * recognises every box through the engine (nokari.h) and chooses between
 * look-alikes (small kana, letter case, bar length, kana or kanji) by size,
 * position and neighbours in the line.
 *
 * The engine is one per process and the host owns its lifecycle: call
 * LoadJapaneseLibrary before reading and FreeJapaneseLibrary after.
 *
 * Threads: nokari_page_read, nokari_page_read_in_context and
 * nokari_page_read_char may run on several threads at once: each of their
 * calls into the engine takes one lock of the library, so binarising and
 * segmenting go on in parallel while recognitions wait in turn. They must
 * not run at the same time as a call into the engine (nokari.h) from outside
 * this library, LoadJapaneseLibrary and FreeJapaneseLibrary included.
 * Everything else here may run on any number of
 * threads at once, also while a page is being read: nokari_image_load,
 * nokari_image_load_page and nokari_image_free (each decoder keeps its
 * state per call; the Netpbm decoder, whose library keeps it process-wide,
 * decodes one file at a time behind a lock of its own), nokari_page_has_ink,
 * nokari_page_threshold, nokari_page_text, nokari_page_free and
 * nokari_page_status_name; a page or image is only read by them, so
 * several threads may use one, but it must not be freed while in use.
 *
 * Everything here is plain C: structures of fixed-width integers and
 * pointers, results owned by the library and given back to its free
 * functions (which take the pointer's address and set it to null).
 *
 * Status codes (besides NOKARI_OK 0, NOKARI_BAD_ARGUMENT 2 and
 * NOKARI_OUT_OF_MEMORY 4 of nokari.h, which may also come from the engine):
 *   NOKARI_PAGE_BLANK            32  no ink on the page or in the box
 *   NOKARI_PAGE_TOO_LARGE        33  more than NOKARI_PAGE_MAX_SIDE pixels a
 *                                    side or NOKARI_PAGE_MAX_PIXELS in all
 *   NOKARI_PAGE_ONLY_RULES       34  ink, but nothing besides rules and frames
 *                                    (lines, boxes, grids): no text
 *   NOKARI_PAGE_ALL_INK          35  every pixel is ink once binarised (a
 *                                    solid page, or a threshold above its
 *                                    every grey level): no text
 *   NOKARI_PAGE_FRAGMENTED       36  ink in more than NOKARI_PAGE_MAX_RUNS
 *                                    runs (a halftone, a checkerboard,
 *                                    heavy noise): no text
 * Hosts may treat 34 to 36 as a blank page that says what it holds.
 *   NOKARI_IMAGE_CANNOT_OPEN     40  the image file is missing or unreadable
 *   NOKARI_IMAGE_MALFORMED       41  truncated or corrupt image data
 *   NOKARI_IMAGE_UNSUPPORTED     42  not PNG, JPEG, TIFF, WebP, PDF or
 *                                    PBM/PGM/PPM/PAM (or an encrypted PDF);
 *                                    or a PDF in or out without the PDF
 *                                    module, libnokari_pdf.so, beside this
 *                                    library or on the loader's path
 *   NOKARI_WRITE_FAILED          43  the output could not be written (the write
 *                                    function refused it, or the file)
 *   NOKARI_FONT_MISSING          44  IPA Gothic, the font of a PDF's text and
 *                                    the overlay's labels, is not installed
 * NOKARI_BAD_ARGUMENT also answers a page beyond the last of an image file.
 */
#ifndef NOKARI_PAGE_H
#define NOKARI_PAGE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NOKARI_PAGE_API __attribute__((visibility("default")))

#define NOKARI_PAGE_BLANK 32
#define NOKARI_PAGE_TOO_LARGE 33
#define NOKARI_PAGE_ONLY_RULES 34
#define NOKARI_PAGE_ALL_INK 35
#define NOKARI_PAGE_FRAGMENTED 36
#define NOKARI_IMAGE_CANNOT_OPEN 40
#define NOKARI_IMAGE_MALFORMED 41
#define NOKARI_IMAGE_UNSUPPORTED 42
#define NOKARI_WRITE_FAILED 43
#define NOKARI_FONT_MISSING 44

#define NOKARI_PAGE_MAX_SIDE 30000
#define NOKARI_PAGE_MAX_PIXELS 150000000
/* The most horizontal runs of ink a page may hold; it bounds the memory a
 * page takes while it is read (see NOKARI_PAGE_FRAGMENTED). */
#define NOKARI_PAGE_MAX_RUNS 8000000
/* Pages of an image file counted and read: of a TIFF file with more
 * directories or a PDF file with more pages, the first
 * NOKARI_IMAGE_MAX_PAGES (NokariImage.pagesLimited). */
#define NOKARI_IMAGE_MAX_PAGES 10000

/* PDF pages are rasterised at NOKARI_PAGE_MIN_DPI..NOKARI_PAGE_MAX_DPI dots
 * per inch (NOKARI_PAGE_DEFAULT_DPI unless asked). */
#define NOKARI_PAGE_MIN_DPI 30
#define NOKARI_PAGE_MAX_DPI 1200
#define NOKARI_PAGE_DEFAULT_DPI 300

/* How a character's code was chosen (NokariPageChar.choice). */
#define NOKARI_CHOICE_ENGINE 0     /* the engine's best candidate */
#define NOKARI_CHOICE_SIZE 1       /* small/large kana or letter case, by size and position */
#define NOKARI_CHOICE_BAR_LENGTH 2 /* long or short bar, by length */
#define NOKARI_CHOICE_NEIGHBOURS 3 /* kana or kanji look-alike, by the neighbours */
#define NOKARI_CHOICE_SPACING 4    /* a space between words of Latin text, or between it and kana or kanji, by the gap; no candidates */
#define NOKARI_CHOICE_CONTEXT 5    /* kana or kanji look-alike, by the language model over the line */

/* NokariReadOptions.vertical: the writing direction found page by page,
 * and region by region on a page that mixes both (NokariPageLine.vertical). */
#define NOKARI_DIRECTION_AUTO 2

/* A half-open pixel box: columns left..right-1, rows top..bottom-1. */
typedef struct NokariPageBox {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} NokariPageBox;

typedef struct NokariReadOptions {
    int32_t engineType; /* 3 or 9, passed on to the engine */
    int32_t vertical;   /* 0 horizontal text, 1 vertical text (engine flag bit 0),
                           NOKARI_DIRECTION_AUTO (2) either, told by the
                           layout of each page (NokariPage.vertical says
                           which), and of each region of a page that mixes
                           both (NokariPageLine.vertical); read_char takes
                           2 as horizontal */
    int32_t threshold;  /* -1: Otsu; 0..256: ink where grey < threshold */
    int32_t keepInverted; /* 0: a page that is mostly ink once binarised (light
                             text on a dark ground) is read with ink and ground
                             swapped, and so is a dark box of light characters
                             inside a light page; 1: read as it is */
    int32_t keepTurned;   /* 0: a page that reads poorly is read again turned by
                             a quarter, a half and three quarters, and the
                             turn that reads best is kept; 1: read as it is */
    int32_t keepSkewed;   /* 0: the skew of a page laid askew (up to about 16
                             degrees) is found and taken out before the lines
                             are looked for; 1: read as it is */
} NokariReadOptions;

typedef struct NokariPageChar {
    NokariPageBox box;      /* in page pixels */
    uint32_t code;          /* the chosen character (a UTF-16 code unit) */
    int32_t choice;         /* NOKARI_CHOICE_* */
    int32_t candidateCount; /* 0..9; 0 for a space, or a bar too thin for the engine (NOKARI_CHOICE_BAR_LENGTH) */
    uint16_t codes[9];      /* the engine's candidates, best first */
    int16_t scores[9];      /* their scores, 0..254, smaller is better */
    int32_t fourthGapFlag;  /* the engine's two gap flags */
    int32_t secondGapFlag;
} NokariPageChar;

typedef struct NokariPageLine {
    NokariPageBox box;
    int32_t charCount;
    const NokariPageChar* chars;
    int32_t rubyOf; /* -1, or for a ruby line (the small kana that give the reading of
                       the next line's kanji) the index of that line */
    int32_t block;  /* the block (a column of a page set in several) the line lies in:
                       0, 1, ... in reading order */
    int32_t vertical; /* 1 for a column of vertical text, 0 for a horizontal line; a
                         page read with NOKARI_DIRECTION_AUTO may mix both (a
                         horizontal heading over vertical text), each block
                         in one direction */
} NokariPageLine;

typedef struct NokariPage {
    int32_t width;
    int32_t height;
    int32_t threshold; /* the binarisation threshold used */
    int32_t vertical;
    int32_t lineCount;
    const NokariPageLine* lines;
    int32_t turned; /* degrees clockwise the page was turned to be read upright:
                       0, 90, 180 or 270 (boxes are on the page as it came) */
} NokariPage;

/* A grey image: 0 black .. 255 white, `width` bytes a row, no padding;
 * one page of an image file. The library hands out pointers only, so
 * members are added at the end. */
typedef struct NokariImage {
    int32_t width;
    int32_t height;
    const uint8_t* pixels;
    int32_t pageCount; /* pages in the file: TIFF its directories, PDF its
                          pages (at most NOKARI_IMAGE_MAX_PAGES), PNG, JPEG,
                          WebP and PBM/PGM/PPM/PAM 1 */
    int32_t pagesLimited; /* 1 when the file holds more than
                             NOKARI_IMAGE_MAX_PAGES pages, of which only the
                             first pageCount can be read; else 0 */
} NokariImage;

/* Reads a page. grey: `height` rows of `stride` bytes, the first `width` of
 * each used (0 black .. 255 white). options may be null (engine type 3,
 * horizontal, Otsu). On 0, *page holds the result, to be given to
 * nokari_page_free; on any other status *page is null. */
NOKARI_PAGE_API int32_t nokari_page_read(const uint8_t* grey, int32_t width, int32_t height, int32_t stride,
                                         const NokariReadOptions* options, NokariPage** page);

/* The reading context: the character language model and, optionally, a
 * user's words (names, product words) added to it for the run. Read-only
 * once loaded; one context may serve several threads. */
typedef struct NokariContext NokariContext;

/* Loads the language model file `modelPath` ("nokari-lm.bin" of the data
 * folder). Answers 0 with *context set, or NOKARI_IMAGE_CANNOT_OPEN (the
 * file cannot be opened) or NOKARI_IMAGE_MALFORMED (not a sound model,
 * truncated or damaged) with *context null; `message` (may be null) gets a
 * sentence naming the file, at most messageSize - 1 bytes and a zero. */
NOKARI_PAGE_API int32_t nokari_context_load(const char* modelPath, NokariContext** context, char* message,
                                            size_t messageSize);

/* Adds the words of a word list (UTF-8, one word a line, lines starting
 * with '#' skipped; words of two to 16 characters) to the context, before
 * it reads. Answers 0, or NOKARI_IMAGE_CANNOT_OPEN with `message` set. */
NOKARI_PAGE_API int32_t nokari_context_add_words(NokariContext* context, const char* wordsPath, char* message,
                                                 size_t messageSize);

/* Releases a context and sets *context to null; harmless on null. */
NOKARI_PAGE_API void nokari_context_free(NokariContext** context);

/* As nokari_page_read, with kana and kanji look-alikes chosen by one search
 * over each line with the language model (NOKARI_CHOICE_CONTEXT); a null
 * context reads each box alone, as nokari_page_read does. */
NOKARI_PAGE_API int32_t nokari_page_read_in_context(const uint8_t* grey, int32_t width, int32_t height,
                                                    int32_t stride, const NokariReadOptions* options,
                                                    const NokariContext* context, NokariPage** page);

/* Recognises one character: the ink inside `box` (null: the whole image),
 * binarised like a page. Answers 0, NOKARI_PAGE_BLANK, NOKARI_PAGE_TOO_LARGE
 * or an engine status; *out is filled on 0. */
NOKARI_PAGE_API int32_t nokari_page_read_char(const uint8_t* grey, int32_t width, int32_t height, int32_t stride,
                                              const NokariPageBox* box, const NokariReadOptions* options,
                                              NokariPageChar* out);

/* Answers 1 when the image holds ink once binarised with `threshold` (-1:
 * Otsu), 0 when it is blank, or a negative number for bad arguments. Cheap
 * enough to run before the engine is loaded. */
NOKARI_PAGE_API int32_t nokari_page_has_ink(const uint8_t* grey, int32_t width, int32_t height, int32_t stride,
                                            int32_t threshold);

/* Otsu's threshold of the image (1..255): ink is grey below it. Answers -1
 * when the image holds a single grey level (blank) or for bad arguments. */
NOKARI_PAGE_API int32_t nokari_page_threshold(const uint8_t* grey, int32_t width, int32_t height, int32_t stride);

/* Releases a page and sets *page to null; harmless on null. */
NOKARI_PAGE_API void nokari_page_free(NokariPage** page);

/* Writes the page's text as UTF-8 (each line ended by '\n', ruby lines left
 * out) into buffer,
 * at most size - 1 bytes and a terminating zero (nothing when size is 0).
 * Answers the full length without the zero, so a caller can size its buffer. */
NOKARI_PAGE_API size_t nokari_page_text(const NokariPage* page, char* buffer, size_t size);

/* Reads the first page of an image file as grey: the same as
 * nokari_image_load_page with page 0. */
NOKARI_PAGE_API int32_t nokari_image_load(const char* path, NokariImage** image, char* message, size_t messageSize);

/* Reads one page of an image file as grey.
 *   page         0-based; a TIFF file holds one page per directory, a PDF
 *                file its pages (rasterised at NOKARI_PAGE_DEFAULT_DPI), the
 *                others (PNG, JPEG, WebP, PBM/PGM/PPM/PAM) one page
 *   image        on 0, the page, to be given to nokari_image_free (its
 *                pageCount tells how many pages the file holds); on any
 *                other status null
 *   message      may be null; on failure receives what is wrong, without
 *                the file name (zero-terminated, cut to messageSize)
 * Answers 0, NOKARI_BAD_ARGUMENT for a null path or image or a page below 0
 * or beyond the last ("no page at index 3: the file has 3 pages"),
 * NOKARI_OUT_OF_MEMORY or an image status (40, 41, 42, 33). The size limits
 * hold for each page. A TIFF directory that the file links to but that
 * cannot be read (the file was cut short) is counted as a page, and reading
 * it answers NOKARI_IMAGE_MALFORMED; the other pages stay readable. */
NOKARI_PAGE_API int32_t nokari_image_load_page(const char* path, int32_t page, NokariImage** image, char* message,
                                               size_t messageSize);

/* The same as nokari_image_load_page with PDF pages rasterised at `dpi`
 * (NOKARI_PAGE_MIN_DPI..NOKARI_PAGE_MAX_DPI; else NOKARI_BAD_ARGUMENT). */
NOKARI_PAGE_API int32_t nokari_image_load_page_dpi(const char* path, int32_t page, int32_t dpi, NokariImage** image,
                                                   char* message, size_t messageSize);

/* Releases an image and sets *image to null; harmless on null. */
NOKARI_PAGE_API void nokari_image_free(NokariImage** image);

/* Documents: the pages of a run written as hOCR, ALTO XML, TSV or a
 * searchable PDF (the page images over an invisible text layer), in the
 * layouts docs/cli.md describes. The document is streamed through `write`
 * page by page: it answers 0 when it took all `size` bytes, anything else
 * to stop the document (then every later call answers NOKARI_WRITE_FAILED).
 * Ruby lines are left out, as in the page's text. */
#define NOKARI_FORMAT_HOCR 1
#define NOKARI_FORMAT_ALTO 2
#define NOKARI_FORMAT_TSV 3
#define NOKARI_FORMAT_PDF 4

typedef int32_t (*NokariWriteFunction)(void* context, const char* data, size_t size);
typedef struct NokariDocument NokariDocument;

/* Where a page came from, as the document names it. */
typedef struct NokariPageSource {
    const char* file; /* the image file's name; may be null */
    int32_t page;     /* its page number in the file, from 1 */
    int32_t dpi;      /* the resolution of its pixels (a PDF page's size); 0: 300 */
} NokariPageSource;

/* Starts a document of `format` (NOKARI_FORMAT_*). Answers 0 with
 * *document set, or NOKARI_BAD_ARGUMENT (unknown format, null write or
 * document), NOKARI_IMAGE_UNSUPPORTED (a PDF without the PDF module) or
 * NOKARI_OUT_OF_MEMORY with *document null. */
NOKARI_PAGE_API int32_t nokari_document_begin(int32_t format, NokariWriteFunction write, void* context,
                                              NokariDocument** document);

/* Adds a page: `page` as nokari_page_read answered it, or null for a page
 * without text (blank); `image` the grey page it was read from, needed for
 * the PDF (else it may be null); `source` may be null. Answers 0,
 * NOKARI_BAD_ARGUMENT, NOKARI_WRITE_FAILED, NOKARI_FONT_MISSING or
 * NOKARI_OUT_OF_MEMORY. */
NOKARI_PAGE_API int32_t nokari_document_add_page(NokariDocument* document, const NokariPage* page,
                                                 const NokariImage* image, const NokariPageSource* source);

/* Writes the end of the document, frees it and sets *document to null
 * (harmless on null). Answers 0 or NOKARI_WRITE_FAILED. */
NOKARI_PAGE_API int32_t nokari_document_end(NokariDocument** document);

/* Writes a PNG file of `image` with the boxes of `page` drawn on it (page
 * may be null: the image alone): line boxes blue, character boxes green,
 * orange or red by their confidence (80 and more, 60 and more, less), the
 * recognised character beside the orange and red ones. Answers 0,
 * NOKARI_BAD_ARGUMENT, NOKARI_WRITE_FAILED, NOKARI_FONT_MISSING,
 * NOKARI_IMAGE_UNSUPPORTED (without the PDF module, which draws it) or
 * NOKARI_OUT_OF_MEMORY; `message` (may be null) says why. */
NOKARI_PAGE_API int32_t nokari_page_write_overlay(const NokariPage* page, const NokariImage* image, const char* path,
                                                  char* message, size_t messageSize);

/* A short English name of any status above ("blank page", ...). */
NOKARI_PAGE_API const char* nokari_page_status_name(int32_t status);

#ifdef __cplusplus
}
#endif

#endif /* NOKARI_PAGE_H */
