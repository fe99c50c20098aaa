// image_file_test.cpp - PNG, TIFF and Netpbm pages read alike; damaged,
// foreign and oversized files refused with their status.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "image_file.h"
#include "text_render.h"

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
    const Case cases[] = {
        {"missing", dir_ + "/none.png", ImageStatus::kCannotOpen},
        {"a folder", dir_, ImageStatus::kCannotOpen},
        {"empty", writeBytes("empty.png", ""), ImageStatus::kMalformed},
        {"png cut in the header", writeBytes("cut1.png", bytes.substr(0, 20)), ImageStatus::kMalformed},
        {"png cut in the data", writeBytes("cut2.png", bytes.substr(0, bytes.size() - 20)), ImageStatus::kMalformed},
        {"tiff cut", writeBytes("cut.tif", tiffBytes.substr(0, 12)), ImageStatus::kMalformed},
        {"pgm cut", writeBytes("cut.pgm", pgmRaw().substr(0, 30)), ImageStatus::kMalformed},
        {"pbm with a bad digit", writeBytes("bad.pbm", "P1\n2 1\n1 7\n"), ImageStatus::kMalformed},
        {"jpeg", writeBytes("photo.jpg", "\xFF\xD8\xFF\xE0 JFIF"), ImageStatus::kUnsupported},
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

}  // namespace
}  // namespace nokari::page
