// image_file_test.cpp - PNG, TIFF and Netpbm pages read alike; damaged,
// foreign and oversized files refused with their status; every page of a
// multi-page TIFF, a damaged later page failing alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "image_file.h"
#include "nokari.h"
#include "nokari_page.h"
#include "text_render.h"
#include "tiff_pages.h"

namespace nokari::page {
namespace {

class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/nokari-image-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // A 16 x 3 black-and-white test card.
        grey_.width = 16;
        grey_.height = 3;
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 16; ++x) grey_.pixels.push_back(((x + y) % 3 == 0) ? 0 : 255);
        }
    }
    void TearDown() override {
        for (const std::string& f : files_) std::remove(f.c_str());
        rmdir(dir_.c_str());
    }
    std::string path(const std::string& name) {
        files_.push_back(dir_ + "/" + name);
        return files_.back();
    }
    std::string readBytes(const std::string& p) const {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string writeBytes(const std::string& name, const std::string& bytes) {
        const std::string p = path(name);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::string pbmPlain() const {
        std::string s = "P1\n# test card\n16 3\n";
        for (int i = 0; i < 48; ++i) s += grey_.pixels[i] == 0 ? "1 " : "0 ";
        return s + "\n";
    }
    std::string pbmRaw() const {
        std::string s = "P4\n16 3\n";
        for (int y = 0; y < 3; ++y) {
            for (int b = 0; b < 2; ++b) {
                unsigned char byte = 0;
                for (int k = 0; k < 8; ++k) {
                    if (grey_.pixels[y * 16 + b * 8 + k] == 0) byte |= 0x80 >> k;
                }
                s.push_back(static_cast<char>(byte));
            }
        }
        return s;
    }
    std::string pgmRaw() const {
        return "P5\n16 3\n255\n" + std::string(grey_.pixels.begin(), grey_.pixels.end());
    }
    std::string ppmRaw() const {
        std::string s = "P6\n16 3\n255\n";
        for (uint8_t v : grey_.pixels) s += std::string(3, static_cast<char>(v));
        return s;
    }
    std::string writeTiff(const std::string& name) {
        const std::string p = path(name);
        TIFF* t = TIFFOpen(p.c_str(), "w");
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 16);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 3);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 3);
        for (uint32_t y = 0; y < 3; ++y) TIFFWriteScanline(t, grey_.pixels.data() + y * 16, y, 0);
        TIFFClose(t);
        return p;
    }

    // Three pages of different sizes: the test card (8-bit), a checker
    // board (1-bit, fax compressed), a grey ramp (8-bit).
    std::vector<GreyImage> threePages() const {
        GreyImage checker;
        checker.width = 21;
        checker.height = 5;
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 21; ++x) checker.pixels.push_back((x / 2 + y) % 2 == 0 ? 0 : 255);
        }
        GreyImage ramp;
        ramp.width = 7;
        ramp.height = 2;
        for (int i = 0; i < 14; ++i) ramp.pixels.push_back(static_cast<uint8_t>(i * 18));
        return {grey_, checker, ramp};
    }
    std::string writeThreePages(const std::string& name) {
        const std::string p = path(name);
        EXPECT_TRUE(testing::writeTiffPages(p, threePages(), {false, true, false}));
        return p;
    }

    std::string dir_;
    std::vector<std::string> files_;
    GreyImage grey_;
};

TEST_F(ImageFiles, EveryFormatGivesTheSameGreyPage) {
    std::string error;
    const std::string png = path("card.png");
    ASSERT_TRUE(writeGreyPng(grey_, png, &error)) << error;
    const std::vector<std::string> paths = {png,
                                            writeTiff("card.tif"),
                                            writeBytes("card.pgm", pgmRaw()),
                                            writeBytes("card.ppm", ppmRaw()),
                                            writeBytes("plain.pbm", pbmPlain()),
                                            writeBytes("raw.pbm", pbmRaw())};
    for (const std::string& p : paths) {
        GreyImage got;
        std::string message;
        ASSERT_EQ(loadImageFile(p, &got, &message), ImageStatus::kOk) << p << ": " << message;
        EXPECT_EQ(got.width, 16) << p;
        EXPECT_EQ(got.height, 3) << p;
        EXPECT_EQ(got.pixels, grey_.pixels) << p;
    }
}

TEST_F(ImageFiles, ColourSixteenBitAndAlphaBecomeGrey) {
    // Pure red, green and blue by the luma weights; a 16-bit grey halves.
    GreyImage got;
    std::string message;
    const std::string rgb = writeBytes("rgb.ppm", std::string("P6\n3 1\n255\n\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF", 20));
    ASSERT_EQ(loadImageFile(rgb, &got, &message), ImageStatus::kOk) << message;
    EXPECT_EQ(got.pixels, (std::vector<uint8_t>{76, 150, 29}));
    const std::string deep = writeBytes("deep.pgm", std::string("P5\n2 1\n65535\n\x80\x00\xFF\xFF", 18));
    ASSERT_EQ(loadImageFile(deep, &got, &message), ImageStatus::kOk) << message;
    EXPECT_EQ(got.pixels, (std::vector<uint8_t>{127, 255}));
    // Transparent black over white paper is white; opaque black stays black.
    const std::string alpha = writeBytes(
        "alpha.pam", std::string("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n"
                                 "\x00\x00\x00\xFF",
                                 75));
    ASSERT_EQ(loadImageFile(alpha, &got, &message), ImageStatus::kOk) << message;
    EXPECT_EQ(got.pixels, (std::vector<uint8_t>{255, 0}));
}

TEST_F(ImageFiles, DamagedForeignAndOversizedFilesAreRefused) {
    std::string error;
    const std::string png = path("whole.png");
    ASSERT_TRUE(writeGreyPng(grey_, png, &error));
    std::ifstream in(png, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    GreyImage wide;
    wide.width = 30001;
    wide.height = 1;
    wide.pixels.assign(30001, 255);
    const std::string widePng = path("wide.png");
    ASSERT_TRUE(writeGreyPng(wide, widePng, &error));

    struct Case {
        const char* name;
        std::string path;
        ImageStatus expected;
    };
    const std::string tiff = writeTiff("whole.tif");
    std::ifstream tin(tiff, std::ios::binary);
    const std::string tiffBytes((std::istreambuf_iterator<char>(tin)), std::istreambuf_iterator<char>());
    const std::string fifo = path("pipe.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Case cases[] = {
        {"missing", dir_ + "/none.png", ImageStatus::kCannotOpen},
        {"a folder", dir_, ImageStatus::kCannotOpen},
        {"a FIFO without a writer (would block)", fifo, ImageStatus::kCannotOpen},
        {"empty", writeBytes("empty.png", ""), ImageStatus::kMalformed},
        {"png cut in the header", writeBytes("cut1.png", bytes.substr(0, 20)), ImageStatus::kMalformed},
        {"png cut in the data", writeBytes("cut2.png", bytes.substr(0, bytes.size() - 20)), ImageStatus::kMalformed},
        {"tiff cut", writeBytes("cut.tif", tiffBytes.substr(0, 12)), ImageStatus::kMalformed},
        {"pgm cut", writeBytes("cut.pgm", pgmRaw().substr(0, 30)), ImageStatus::kMalformed},
        {"pbm with a bad digit", writeBytes("bad.pbm", "P1\n2 1\n1 7\n"), ImageStatus::kMalformed},
        {"gif", writeBytes("photo.gif", "GIF89a"), ImageStatus::kUnsupported},
        {"text", writeBytes("notes.txt", "hello"), ImageStatus::kUnsupported},
        {"png beyond the side limit", widePng, ImageStatus::kTooLarge},
        {"pgm beyond the pixel limit", writeBytes("huge.pgm", "P5\n20000 20000\n255\n"), ImageStatus::kTooLarge},
    };
    for (const Case& c : cases) {
        GreyImage got;
        std::string message;
        EXPECT_EQ(loadImageFile(c.path, &got, &message), c.expected) << c.name << ": " << message;
        EXPECT_FALSE(message.empty()) << c.name;
    }
}

TEST_F(ImageFiles, EveryPageOfAMultiPageTiffIsReadAndCounted) {
    const std::string tiff = writeThreePages("three.tif");
    const std::vector<GreyImage> pages = threePages();
    for (int32_t k = 0; k < 3; ++k) {
        GreyImage got;
        int32_t count = 0;
        std::string message;
        ASSERT_EQ(loadImageFile(tiff, k, &got, &count, &message), ImageStatus::kOk) << k << ": " << message;
        EXPECT_EQ(count, 3) << k;
        EXPECT_EQ(got.width, pages[k].width) << k;
        EXPECT_EQ(got.height, pages[k].height) << k;
        EXPECT_EQ(got.pixels, pages[k].pixels) << k;
    }
    std::string error;
    const std::string png = path("card.png");
    ASSERT_TRUE(writeGreyPng(grey_, png, &error)) << error;
    struct Case {
        std::string path;
        int32_t page;
        int32_t count;
        const char* message;
    };
    const Case beyond[] = {
        {tiff, 3, 3, "no page at index 3: the file has 3 pages"},
        {tiff, -1, 3, "no page at index -1: the file has 3 pages"},
        {png, 1, 1, "no page at index 1: the file has 1 page"},
        {writeBytes("card.pgm", pgmRaw()), 1, 1, "no page at index 1: the file has 1 page"},
    };
    for (const Case& c : beyond) {
        GreyImage got;
        int32_t count = 0;
        std::string message;
        EXPECT_EQ(loadImageFile(c.path, c.page, &got, &count, &message), ImageStatus::kNoSuchPage) << c.path;
        EXPECT_EQ(count, c.count) << c.path;
        EXPECT_EQ(message, c.message);
    }
}

// libtiff writes each page's strips and then its directory, which links to
// the next; the damage below hits the second or the last directory.
TEST_F(ImageFiles, ADamagedLaterPageFailsAloneAndTheOthersAreRead) {
    const std::string whole = readBytes(writeThreePages("whole.tif"));
    const std::vector<uint32_t> dirs = testing::tiffDirectoryOffsets(whole);
    ASSERT_EQ(dirs.size(), 3u);
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        int32_t count;
        int32_t broken;
    };
    const Case cases[] = {
        {"second directory without its size", [&](std::string& b) { testing::removeTiffImageSize(b, dirs[1]); }, 3,
         1},
        {"second directory claims 65535 entries",
         [&](std::string& b) {
             const uint16_t many = 0xFFFF;
             std::memcpy(&b[dirs[1]], &many, 2);
         },
         2, 1},
        {"second page's strip beyond the end",
         [&](std::string& b) {
             const uint32_t far = static_cast<uint32_t>(b.size()) + 1000;
             std::memcpy(testing::tiffEntry(b, dirs[1], TIFFTAG_STRIPOFFSETS) + 8, &far, 4);
         },
         3, 1},
        {"file cut inside the last directory", [&](std::string& b) { b.resize(dirs[2] + 20); }, 3, 2},
    };
    const std::vector<GreyImage> pages = threePages();
    for (const Case& c : cases) {
        std::string bytes = whole;
        c.damage(bytes);
        const std::string p = writeBytes("damaged.tif", bytes);
        for (int32_t k = 0; k < c.count; ++k) {
            GreyImage got;
            int32_t count = 0;
            std::string message;
            const ImageStatus status = loadImageFile(p, k, &got, &count, &message);
            EXPECT_EQ(count, c.count) << c.name << ", page " << k;
            if (k == c.broken) {
                EXPECT_EQ(status, ImageStatus::kMalformed) << c.name << ", page " << k << ": " << message;
                EXPECT_NE(message.find("TIFF"), std::string::npos) << c.name << ": " << message;
            } else {
                ASSERT_EQ(status, ImageStatus::kOk) << c.name << ", page " << k << ": " << message;
                EXPECT_EQ(got.pixels, pages[k].pixels) << c.name << ", page " << k;
            }
        }
    }
}

// Pages read in turn walk the directories once; beyond kMaxImagePages the
// file counts as kMaxImagePages pages and says it holds more.
TEST_F(ImageFiles, ATiffOfMorePagesThanTheLimitReadsTheLimitAndSaysSo) {
    for (const int32_t pages : {kMaxImagePages, kMaxImagePages + 1}) {
        const std::string tiff = writeBytes("many.tif", testing::twoPixelTiffPages(pages, true));
        const bool beyond = pages > kMaxImagePages;
        for (int32_t k = 0; k < kMaxImagePages; ++k) {
            GreyImage got;
            int32_t count = 0;
            bool limited = !beyond;
            std::string message;
            ASSERT_EQ(loadImageFile(tiff, k, &got, &count, &message, &limited), ImageStatus::kOk)
                << pages << " pages, page " << k << ": " << message;
            ASSERT_EQ(count, kMaxImagePages) << pages << " pages, page " << k;
            ASSERT_EQ(limited, beyond) << pages << " pages, page " << k;
            ASSERT_EQ(got.pixels, (std::vector<uint8_t>{0, 255})) << pages << " pages, page " << k;
        }
        GreyImage none;
        int32_t count = 0;
        std::string message;
        EXPECT_EQ(loadImageFile(tiff, kMaxImagePages, &none, &count, &message), ImageStatus::kNoSuchPage);
        EXPECT_EQ(message, beyond ? "no page at index 10000: only the first 10000 pages of a file are read"
                                  : "no page at index 10000: the file has 10000 pages");
        NokariImage* image = nullptr;
        ASSERT_EQ(nokari_image_load_page(tiff.c_str(), 0, &image, nullptr, 0), NOKARI_OK);
        EXPECT_EQ(image->pageCount, NOKARI_IMAGE_MAX_PAGES);
        EXPECT_EQ(image->pagesLimited, beyond ? 1 : 0);
        nokari_image_free(&image);
    }
}

// libpng allocates a chunk's declared length before reading it: a file of
// 61 bytes whose zTXt chunk claims 1.2 GB made it allocate that much.
TEST_F(ImageFiles, APngChunkLongerThanTheFileIsRefusedUnread) {
    std::string error;
    const std::string png = path("card.png");
    ASSERT_TRUE(writeGreyPng(grey_, png, &error)) << error;
    std::string bytes = readBytes(png);
    const std::string claim("IDATzTXt", 8);  // a length of 0x49444154: 1229209940 bytes
    bytes.insert(8 + 25, claim + "k\0\0x");                // after IHDR
    GreyImage got;
    std::string message;
    EXPECT_EQ(loadImageFile(writeBytes("claims.png", bytes), &got, &message), ImageStatus::kMalformed);
    EXPECT_EQ(message,
              "malformed or truncated PNG: the zTXt chunk claims 1229209940 bytes, more than the file holds");
}

// A directory of a few hundred bytes can claim thousands of samples a
// pixel: libtiff would allocate its strip, gigabytes, before finding no
// data. Such a page is refused before libtiff reads it.
TEST_F(ImageFiles, ATiffStripFarLargerThanItsPageIsRefused) {
    std::string bytes("II*\0\x08\0\0\0", 8);
    auto put = [&bytes](uint32_t value, int size) {
        for (int b = 0; b < size; ++b) bytes += static_cast<char>((value >> (8 * b)) & 0xFF);
    };
    // Width 300, length 500, 8 bits, Deflate, 16000 samples a pixel, one
    // strip: 2.4 GB as libtiff sizes it.
    const uint16_t tags[7] = {256, 257, 258, 259, 273, 277, 279};
    const uint32_t values[7] = {300, 500, 8, 8, 8 + 2 + 7 * 12 + 4, 16000, 10};
    put(7, 2);
    for (int e = 0; e < 7; ++e) {
        put(tags[e], 2);
        put(tags[e] == 273 || tags[e] == 279 ? 4 : 3, 2);
        put(1, 4);
        put(values[e], 4);
    }
    put(0, 4);
    bytes += std::string(10, '\x7f');
    GreyImage got;
    std::string message;
    EXPECT_EQ(loadImageFile(writeBytes("wide-strip.tif", bytes), &got, &message), ImageStatus::kUnsupported)
        << message;
    EXPECT_NE(message.find("(16000 samples a pixel) for a page of 300 x 500 pixels"), std::string::npos) << message;
}

// Every decoder may run on several threads at once. libnetpbm's error jump
// buffer is process-wide: unserialised, one thread's error jumped into
// another thread's stack. Malformed Netpbm files, a TIFF read page by page
// and a PNG, on four threads at once, each answer as they do alone.
TEST_F(ImageFiles, DecodersRunOnSeveralThreadsAtOnce) {
    const std::string shortPbm = writeBytes("short.pbm", "P4\n100 100\n" + std::string(10, '\xff'));
    const std::string pgm = writeBytes("card.pgm", pgmRaw());
    const std::string tiff = writeThreePages("three.tif");
    const std::string png = path("card.png");
    std::string error;
    ASSERT_TRUE(writeGreyPng(grey_, png, &error)) << error;
    std::atomic<int> wrong{0};
    auto work = [&](int seed) {
        for (int i = 0; i < 400; ++i) {
            GreyImage got;
            std::string message;
            int32_t count = 0;
            switch ((seed + i) % 4) {
                case 0: wrong += loadImageFile(shortPbm, &got, &message) != ImageStatus::kMalformed; break;
                case 1: wrong += loadImageFile(pgm, &got, &message) != ImageStatus::kOk || got.pixels != grey_.pixels; break;
                case 2: wrong += loadImageFile(png, &got, &message) != ImageStatus::kOk || got.pixels != grey_.pixels; break;
                default:
                    for (int32_t k = 0; k < 3; ++k) {
                        wrong += loadImageFile(tiff, k, &got, &count, &message) != ImageStatus::kOk || count != 3;
                    }
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back(work, t);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(ImageFiles, TheCInterfaceLoadsAnyPageAndCountsThem) {
    const std::string tiff = writeThreePages("three.tif");
    NokariImage* image = nullptr;
    char message[64];
    ASSERT_EQ(nokari_image_load_page(tiff.c_str(), 2, &image, message, sizeof message), NOKARI_OK) << message;
    EXPECT_EQ(image->pageCount, 3);
    EXPECT_EQ(image->width, 7);
    EXPECT_EQ(image->pixels[13], 13 * 18);
    nokari_image_free(&image);
    EXPECT_EQ(image, nullptr);
    ASSERT_EQ(nokari_image_load(tiff.c_str(), &image, nullptr, 0), NOKARI_OK);
    EXPECT_EQ(image->pageCount, 3);
    EXPECT_EQ(image->width, 16);
    nokari_image_free(&image);

    image = reinterpret_cast<NokariImage*>(message);  // must be reset
    EXPECT_EQ(nokari_image_load_page(tiff.c_str(), 3, &image, message, sizeof message), NOKARI_BAD_ARGUMENT);
    EXPECT_EQ(image, nullptr);
    EXPECT_STREQ(message, "no page at index 3: the file has 3 pages");

    std::string error;
    const std::string png = path("card.png");
    ASSERT_TRUE(writeGreyPng(grey_, png, &error)) << error;
    ASSERT_EQ(nokari_image_load_page(png.c_str(), 0, &image, message, sizeof message), NOKARI_OK) << message;
    EXPECT_EQ(image->pageCount, 1);
    nokari_image_free(&image);
}

}  // namespace
}  // namespace nokari::page
