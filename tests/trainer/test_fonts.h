// test_fonts.h - the fonts the trainer tests use (the two CI installs).
#ifndef NOKARI_TESTS_TRAINER_TEST_FONTS_H
#define NOKARI_TESTS_TRAINER_TEST_FONTS_H

#include <sys/stat.h>

#include <string>

inline const char* kIpaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
inline const char* kIpaMincho = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";

inline bool fileExists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

#endif
