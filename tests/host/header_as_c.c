/* The public header must compile as C (its layout asserts included). */
#include "nokari.h"

int nokariResultSizeSeenFromC(void) { return (int)sizeof(RecogResult); }
int nokariRequestTopOffsetSeenFromC(void) { return (int)offsetof(CharImageRequest, top); }
