// font_list.h - the font faces the trainer and the evaluation may use.
//
// Only faces of these Debian packages: fonts-ipafont-gothic,
// fonts-ipafont-mincho, fonts-ipaexfont-gothic, fonts-ipaexfont-mincho,
// fonts-noto-cjk (its JP faces), fonts-mplus, fonts-vlgothic,
// fonts-horai-umefont, fonts-hanazono. Every other Japanese font is kept
// out of training and validation on purpose.
#ifndef NOKARI_TRAINER_FONT_LIST_H
#define NOKARI_TRAINER_FONT_LIST_H

#include <string>
#include <vector>

namespace nokari::trainer {

struct FontSource {
    std::string name;     // short name used in reports
    std::string family;   // design family (left out as a whole for validation)
    std::string package;  // Debian package
    std::string path;     // font file
    std::string faceFamily;  // for collections: the family name of the face to use
    bool mincho = false;  // Mincho (serif) design, else Gothic
};

// All faces of the allowed packages that the trainer knows, whether or not
// they are installed.
const std::vector<FontSource>& allowedFonts();

// Face index of `font` in its file (the JP face of a collection), or -1
// when the file is missing or has no such face.
int faceIndexOf(const FontSource& font);

}  // namespace nokari::trainer

#endif
