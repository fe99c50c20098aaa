// jis_charset.h - the characters of JIS X 0208, enumerated through iconv.
//
// The trainer needs no downloaded mapping table: every code point of JIS X
// 0208 is obtained by converting its EUC-JP byte pair with the C library's
// iconv, so the mapping is the system's (for instance 0xA1C1 is U+301C).
#ifndef NOKARI_TRAINER_JIS_CHARSET_H
#define NOKARI_TRAINER_JIS_CHARSET_H

#include <cstdint>
#include <vector>

namespace nokari::trainer {

// One assigned JIS X 0208 cell.
struct JisChar {
    int row;        // 1..94
    int cell;       // 1..94
    char32_t code;  // Unicode scalar value
};

// Every assigned cell of rows `firstRow`..`lastRow` in JIS order. Throws
// std::runtime_error when iconv has no EUC-JP converter.
std::vector<JisChar> jisRows(int firstRow, int lastRow);

// The 2965 level-1 kanji (rows 16..47) in JIS order.
std::vector<char32_t> jisLevel1Kanji();

}  // namespace nokari::trainer

#endif
