// jis_charset.cpp - JIS X 0208 enumeration through iconv (EUC-JP to UTF-32).
#include "jis_charset.h"

#include <iconv.h>

#include <stdexcept>

namespace nokari::trainer {

// Lists the characters of a range of JIS rows by building each two-byte EUC-JP code and converting
// it with iconv. Cells that do not convert to exactly one code point are left out.
std::vector<JisChar> jisRows(int firstRow, int lastRow) {
    iconv_t cd = iconv_open("UTF-32LE", "EUC-JP");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv: no EUC-JP converter");
    std::vector<JisChar> out;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int cell = 1; cell <= 94; ++cell) {
            // Row 16, cell 1 becomes the bytes 0xB0 0xA1.
            char in[2] = {static_cast<char>(0xA0 + row), static_cast<char>(0xA0 + cell)};
            unsigned char buf[8];
            char* inPtr = in;
            size_t inLeft = 2;
            char* outPtr = reinterpret_cast<char*>(buf);
            size_t outLeft = sizeof buf;
            // Resets the converter, so a failed cell cannot affect the next.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) continue;
            // The buffer holds two code points, so a longer result shows up here.
            if (outLeft != sizeof buf - 4) continue;
            const char32_t code = static_cast<char32_t>(buf[0] | (buf[1] << 8) | (buf[2] << 16) |
                                                        (static_cast<uint32_t>(buf[3]) << 24));
            out.push_back(JisChar{row, cell, code});
        }
    }
    iconv_close(cd);
    return out;
}

std::vector<char32_t> jisLevel1Kanji() {
    std::vector<char32_t> out;
    // Rows 16 to 47 hold the level 1 kanji.
    for (const JisChar& c : jisRows(16, 47)) out.push_back(c.code);
    return out;
}

}  // namespace nokari::trainer
