// kana_twins.cpp - the 25 twin pairs: mostly a large kana and its small
// form; ッ, ャ, ュ, ョ go from small to large; へ/ヘ, べ/ベ and ペ/ぺ pair a
// hiragana and a katakana that look alike.
#include "result/kana_twins.h"

namespace nokari {

const uint16_t twinSource[kTwinCount] = {
    0x3042, 0x3044, 0x3046, 0x3048, 0x304A,  // あ い う え お
    0x3064, 0x3078, 0x3079, 0x3084, 0x3086,  // つ へ べ や ゆ
    0x3088, 0x308F, 0x30A2, 0x30A4, 0x30A6,  // よ わ ア イ ウ
    0x30A8, 0x30AA, 0x30AB, 0x30B1, 0x30C3,  // エ オ カ ケ ッ
    0x30DA, 0x30E3, 0x30E5, 0x30E7, 0x30EF,  // ペ ャ ュ ョ ワ
};

const uint16_t twinTarget[kTwinCount] = {
    0x3041, 0x3043, 0x3045, 0x3047, 0x3049,  // ぁ ぃ ぅ ぇ ぉ
    0x3063, 0x30D8, 0x30D9, 0x3083, 0x3085,  // っ ヘ ベ ゃ ゅ
    0x3087, 0x308E, 0x30A1, 0x30A3, 0x30A5,  // ょ ゎ ァ ィ ゥ
    0x30A7, 0x30A9, 0x30F5, 0x30F6, 0x30C4,  // ェ ォ ヵ ヶ ツ
    0x307A, 0x30E4, 0x30E6, 0x30E8, 0x30EE,  // ぺ ヤ ユ ヨ ヮ
};

int findCode(uint16_t code, const uint16_t* table, int n) {
    for (int i = 0; i < n; ++i) {
        if (table[i] == code) return i;
    }
    return -1;
}

}  // namespace nokari
