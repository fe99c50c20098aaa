// fuzz_user_dictionary.cpp - fuzz target: the user dictionary "jpuser.dat"
// beside the shipped base dictionaries.
//
// Input: the content of "jpuser.dat", then a 3-byte control footer: byte 0
// bit 0 = engine type 9 (else 3), bit 1 = the file is absent, bit 2 = the
// injected failure is persistent, bit 3 = the first entries' templates are
// replaced by the fixed characters' own features (so the merge accepts
// them); byte 1 = allocation request of the load
// that fails (0 = none); byte 2 = allocation request of the recognitions
// that fails (0 = none).
//
// Checked: the load answers 16 exactly when the file is shorter than its
// codes and templates need, 4 exactly when an allocation failure was
// injected, 0 otherwise; after a successful load the engine holds the entry
// count and the templates of the file; every fixed character is recognised
// into a sound record (4 exactly when injected); the free returns every block.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine_alloc.h"
#include "core/engine_state.h"
#include "harness/harness.h"
#include "result/squared_distance_rows.h"
#include "nokari.h"

using namespace nokari_fuzz;
namespace seam = nokari::alloc_testing;

namespace {

struct Fixture {
    ScratchDir dir;
    std::vector<std::vector<uint8_t>> templates;  // features of the fixed characters
    Fixture() {
        DataSet shipped;
        std::string folder;
        const bool real = loadShippedDictionary(shipped, &folder);
        for (int f = 0; f < kUserFile; ++f) {
            if (real) {
                dir.link(static_cast<DataFile>(f), folder + "/" + kFileNames[f]);
            } else {
                dir.write(static_cast<DataFile>(f), shipped.files[f]);
            }
        }
        dir.activate();
        const LibraryDescriptor descriptor = {0, NOKARI_ENGINE_BASE};
        if (LoadJapaneseLibrary(&descriptor) != NOKARI_OK) fail("cannot load the base dictionaries");
        templates = glyphTemplates();
        FreeJapaneseLibrary(&descriptor);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fixture& fx = fixture();
    ByteReader in(data, size);
    const std::vector<uint8_t> footer = in.takeFooter(3);
    const int32_t type = (footer[0] & 1) != 0 ? NOKARI_ENGINE_SECOND : NOKARI_ENGINE_BASE;
    const bool absent = (footer[0] & 2) != 0;
    const bool persistent = (footer[0] & 4) != 0;
    std::vector<uint8_t> user = in.rest();
    if ((footer[0] & 8) != 0) {
        for (std::size_t i = 0; i < fx.templates.size(); ++i) {
            const std::size_t at = kUserCodeBytes + i * kTemplateBytes;
            for (std::size_t b = 0; b < kTemplateBytes && at + b < user.size(); ++b) user[at + b] = fx.templates[i][b];
        }
    }
    if (absent) {
        fx.dir.remove(kUserFile);
    } else {
        fx.dir.write(kUserFile, user);
    }
    int32_t count = 0;
    const std::size_t need = userNeededBytes(user, &count);
    const int32_t expected = absent || user.size() >= need ? NOKARI_OK : NOKARI_FILE_TOO_SHORT;
    if (absent) count = 0;

    expectNothingHeld("before the load");
    LibraryDescriptor descriptor = {0, type};
    seam::failAt(footer[1], persistent);
    seam::resetCount();
    const int32_t status = LoadJapaneseLibrary(&descriptor);
    const bool injected = seam::injected();
    seam::failAt(0);
    if (injected) {
        FUZZ_CHECK(status == NOKARI_OUT_OF_MEMORY, "allocation %d failed but the load answered %d", footer[1],
                   status);
    } else {
        FUZZ_CHECK(status == expected, "load answered %d, the file calls for %d", status, expected);
    }
    if (status != NOKARI_OK) {
        expectNothingHeld("after a failed load");
        FreeJapaneseLibrary(&descriptor);
        return 0;
    }

    const nokari::EngineState& state = nokari::engineState;
    FUZZ_CHECK(state.userCount == count, "userCount %d, the file holds %d entries", state.userCount, count);
    FUZZ_CHECK((state.userMeans != nullptr) == (count > 0), "userMeans held with %d entries", count);
    if (count > 0) {
        // The load lays the templates out in blocks of eight (value v of
        // eight templates side by side); each value must be the file's.
        FUZZ_CHECK(state.userMeansBlocked, "the templates were not laid out in blocks");
        const int dim = state.featureDim;
        for (int i = 0; i < count; ++i) {
            for (int v = 0; v < dim; ++v) {
                int16_t expected;
                std::memcpy(&expected, user.data() + kUserCodeBytes + (static_cast<size_t>(i) * dim + v) * 2, 2);
                FUZZ_CHECK(state.userMeans[nokari::blockedRowIndex(i, v, dim, count)] == expected,
                           "template %d value %d differs from the file", i, v);
            }
        }
    }

    for (int g = 0; g < glyphCount(); ++g) {
        Glyph glyph = makeGlyph(g, g);
        glyph.request.engineType = g % 2 == 0 ? NOKARI_ENGINE_BASE : NOKARI_ENGINE_SECOND;
        RecogResult result;
        fillCanary(result);
        const long ordinary = seam::liveOrdinary();
        const long aligned = seam::liveAligned();
        seam::failAt(footer[2], persistent);
        seam::resetCount();
        const int32_t recognised = RecogJapaneseChar(&glyph.request, &result);
        const bool failed = seam::injected();
        seam::failAt(0);
        FUZZ_CHECK(seam::liveOrdinary() == ordinary && seam::liveAligned() == aligned,
                   "a per-call block was not returned");
        FUZZ_CHECK(recognised == (failed ? NOKARI_OUT_OF_MEMORY : NOKARI_OK), "recognition answered %d%s",
                   recognised, failed ? " after an injected failure" : "");
        checkResultRecord(result, recognised, false, type == NOKARI_ENGINE_SECOND);
        FUZZ_CHECK(glyph.image->unchanged(), "recognition wrote into the host's rows");
    }

    FreeJapaneseLibrary(&descriptor);
    expectNothingHeld("after the free");
    return 0;
}
