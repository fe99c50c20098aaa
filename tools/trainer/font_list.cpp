// font_list.cpp - the allowed font faces.
#include "font_list.h"

#include <sys/stat.h>

#include "glyph_renderer.h"

namespace nokari::trainer {

// Holds the fixed table of usable font faces and finds which face inside a font file an entry
// means. The table is plain data and is not checked against the disk. Whether an entry can be used
// is learnt from faceIndexOf, which looks at the file and, for collections, opens its faces in
// turn to compare names.
const std::vector<FontSource>& allowedFonts() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<FontSource> fonts = [] {
        const std::string o = "/usr/share/fonts/opentype/", t = "/usr/share/fonts/truetype/";
        // Weights of one design share the family string, so leaving out "M+ 1" drops four entries,
        // while "M+ 1 Code" is a family of its own. A face family is given just for the .ttc
        // collections; elsewhere it is empty.
        std::vector<FontSource> f = {
            {"ipag", "IPA Gothic", "fonts-ipafont-gothic", o + "ipafont-gothic/ipag.ttf", "", false},
            {"ipaexg", "IPAex Gothic", "fonts-ipaexfont-gothic", o + "ipaexfont-gothic/ipaexg.ttf", "", false},
            {"noto-sans", "Noto Sans CJK JP", "fonts-noto-cjk", o + "noto/NotoSansCJK-Regular.ttc", "Noto Sans CJK JP", false},
            {"noto-sans-bold", "Noto Sans CJK JP", "fonts-noto-cjk", o + "noto/NotoSansCJK-Bold.ttc", "Noto Sans CJK JP", false},
            {"mplus1-regular", "M+ 1", "fonts-mplus", o + "mplus/Mplus1-Regular.otf", "", false},
            {"mplus1-bold", "M+ 1", "fonts-mplus", o + "mplus/Mplus1-Bold.otf", "", false},
            {"mplus1-light", "M+ 1", "fonts-mplus", o + "mplus/Mplus1-Light.otf", "", false},
            {"mplus2-medium", "M+ 2", "fonts-mplus", o + "mplus/Mplus2-Medium.otf", "", false},
            {"mplus2-black", "M+ 2", "fonts-mplus", o + "mplus/Mplus2-Black.otf", "", false},
            {"mplus1-extralight", "M+ 1", "fonts-mplus", o + "mplus/Mplus1-ExtraLight.otf", "", false},
            {"mplus1code-medium", "M+ 1 Code", "fonts-mplus", o + "mplus/Mplus1Code-Medium.otf", "", false},
            {"ume-hgo4", "Ume Gothic", "fonts-horai-umefont", t + "horai-umefont/ume-hgo4.ttf", "", false},
            {"ume-pgs4", "Ume Gothic", "fonts-horai-umefont", t + "horai-umefont/ume-pgs4.ttf", "", false},
            {"ume-tgc4", "Ume Gothic", "fonts-horai-umefont", t + "horai-umefont/ume-tgc4.ttf", "", false},
            {"vlgothic", "VL Gothic", "fonts-vlgothic", t + "vlgothic/VL-Gothic-Regular.ttf", "", false},
            {"ipam", "IPA Mincho", "fonts-ipafont-mincho", o + "ipafont-mincho/ipam.ttf", "", true},
            {"ipaexm", "IPAex Mincho", "fonts-ipaexfont-mincho", o + "ipaexfont-mincho/ipaexm.ttf", "", true},
            {"noto-serif", "Noto Serif CJK JP", "fonts-noto-cjk", o + "noto/NotoSerifCJK-Regular.ttc", "Noto Serif CJK JP", true},
            {"noto-serif-bold", "Noto Serif CJK JP", "fonts-noto-cjk", o + "noto/NotoSerifCJK-Bold.ttc", "Noto Serif CJK JP", true},
            {"ume-tmo3", "Ume Mincho", "fonts-horai-umefont", t + "horai-umefont/ume-tmo3.ttf", "", true},
            {"ume-tms3", "Ume Mincho", "fonts-horai-umefont", t + "horai-umefont/ume-tms3.ttf", "", true},
            {"hanazono", "Hanazono Mincho", "fonts-hanazono", t + "hanazono/HanaMinA.ttf", "", true},
        };
        return f;
    }();
    return fonts;
}

int faceIndexOf(const FontSource& font) {
    struct stat st;
    if (stat(font.path.c_str(), &st) != 0) return -1;
    // Without a face family the first face is taken, and the file is not opened to prove that it
    // is a readable font.
    if (font.faceFamily.empty()) return 0;
    // An unreadable file counts zero faces, so the loop is skipped and the answer is -1.
    const int n = faceCount(font.path);
    for (int i = 0; i < n; ++i) {
        try {
            // The constructor throws on a face that cannot be opened; the catch passes over it and
            // the search goes on.
            FontFace f(font.path, i);
            // A prefix test, because familyName appends the style: "Noto Sans CJK JP Bold" has to
            // match "Noto Sans CJK JP".
            if (f.familyName().rfind(font.faceFamily, 0) == 0) return i;
        } catch (...) {
        }
    }
    return -1;
}

}  // namespace nokari::trainer
