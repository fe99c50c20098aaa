// large_side_test.cpp - the largest working bitmap the extents allow (a side
// of 65535 pixels, 512 MB) recognises a small box exactly as a tight side
// does: only the ink's box matters, never the bitmap around it. The fuzz
// target skips sides this large, so they are checked here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "harness/harness.h"
#include "nokari.h"

using namespace nokari_fuzz;

namespace {

TEST(LargestSide, GivesTheRecordOfATightSide) {
    DataSet set;
    std::string folder;
    const bool real = loadShippedDictionary(set, &folder);
    ScratchDir dir;
    for (int f = 0; f < kUserFile; ++f) {
        if (real) {
            dir.link(static_cast<DataFile>(f), folder + "/" + kFileNames[f]);
        } else {
            dir.write(static_cast<DataFile>(f), set.files[f]);
        }
    }
    dir.activate();
    const LibraryDescriptor descriptor = {0, NOKARI_ENGINE_SECOND};
    ASSERT_EQ(LoadJapaneseLibrary(&descriptor), NOKARI_OK);

    Glyph glyph = makeGlyph(2, 5);
    RecogResult tight;
    fillCanary(tight);
    ASSERT_EQ(RecogJapaneseChar(&glyph.request, &tight), NOKARI_OK);
    checkResultRecord(tight, NOKARI_OK, false, true);

    for (const int32_t extent : {65534, 4096, 4095}) {
        CharImageRequest wide = glyph.request;
        wide.extentA = 0;
        wide.extentB = extent;
        RecogResult large;
        fillCanary(large);
        ASSERT_EQ(RecogJapaneseChar(&wide, &large), NOKARI_OK) << "extent " << extent;
        EXPECT_EQ(std::memcmp(&large, &tight, sizeof(large)), 0) << "extent " << extent;
    }
    FreeJapaneseLibrary(&descriptor);
    expectNothingHeld("after the free");
}

}  // namespace
