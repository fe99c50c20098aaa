// Temporary stand-ins until the image stages land; replaced file by file.
#include "image/capture_char_image.h"
#include "image/normalise_char_image.h"
#include "image/smooth_bitmap.h"
#include "image/trim_char_box.h"

namespace nokari {
uint8_t normImage[kNormPixels];
int32_t rowMap[kNormSize];
int32_t columnMap[kNormSize];
static uint8_t aspectStorage[100];
const uint8_t* const aspectTable = aspectStorage;
CharBox captureCharImage(const CharImageRequest&, WorkBitmap&) { return CharBox{0, 0, 0, 0}; }
int32_t trimCharBox(const WorkBitmap&, const CharBox& in, CharBox& out) { out = in; return kShapeEmpty; }
int32_t shapeClassOf(int32_t, int32_t) { return kShapeNormal; }
void smoothBitmap(WorkBitmap&, const CharBox&) {}
int32_t normaliseCharImage(WorkBitmap&, const CharBox&, NormBox&, uint8_t*) { return kShapeEmpty; }
}  // namespace nokari
