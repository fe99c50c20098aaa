// A host's view of the engine: the built shared module is opened with dlopen
// and driven only through nokari.h, on dictionaries the fixture writes.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "char_art.h"
#include "fixture_dictionary.h"
#include "nokari.h"

extern "C" int nokariResultSizeSeenFromC(void);
extern "C" int nokariRequestTopOffsetSeenFromC(void);

namespace {

namespace fs = std::filesystem;
using nokari::test_support::FixtureDataDir;
using nokari::test_support::fixtureUserDictionary;
using nokari::test_support::renderArt;

using LoadFn = int32_t(NOKARI_CALL*)(const LibraryDescriptor*);
using RecogFn = int32_t(NOKARI_CALL*)(const CharImageRequest*, RecogResult*);
using FreeFn = void(NOKARI_CALL*)(const LibraryDescriptor*);

class Module {
public:
    explicit Module(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~Module() {
        if (handle_ != nullptr) dlclose(handle_);
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    void* handle() const { return handle_; }
    template <class F>
    F symbol(const char* name) const {
        return reinterpret_cast<F>(dlsym(handle_, name));
    }

private:
    void* handle_;
};

TEST(Host, HeaderLayoutIsTheSameFromC) {
    EXPECT_EQ(nokariResultSizeSeenFromC(), 242);
    EXPECT_EQ(nokariRequestTopOffsetSeenFromC(), static_cast<int>(offsetof(CharImageRequest, top)));
}

TEST(Host, LoadsRecognisesAndFreesThroughTheModule) {
    Module module(NOKARI_MODULE_PATH);
    ASSERT_NE(module.handle(), nullptr) << dlerror();
    const auto loadLibrary = module.symbol<LoadFn>("LoadJapaneseLibrary");
    const auto recognise = module.symbol<RecogFn>("RecogJapaneseChar");
    const auto freeLibrary = module.symbol<FreeFn>("FreeJapaneseLibrary");
    ASSERT_TRUE(loadLibrary && recognise && freeLibrary);
    // The allocation seam stays inside the module.
    EXPECT_EQ(dlsym(module.handle(), "_ZN6nokari11engineAllocEm"), nullptr);
    EXPECT_EQ(dlsym(module.handle(), "_ZN6nokari11engineAllocEj"), nullptr);

    FixtureDataDir dir;
    dir.writeUser(fixtureUserDictionary(1, 3));
    const auto art = renderArt(
        {
            "...##.....",
            "...##.....",
            "##########",
            "...##..#..",
            "..##...#..",
            ".##....#..",
            "##.....#..",
        },
        5, 1);

    const LibraryDescriptor bad{0, 5};
    EXPECT_EQ(loadLibrary(&bad), NOKARI_BAD_ARGUMENT);
    for (int32_t type : {NOKARI_ENGINE_BASE, NOKARI_ENGINE_SECOND}) {
        SCOPED_TRACE(type);
        const LibraryDescriptor descriptor{0, type};
        ASSERT_EQ(loadLibrary(&descriptor), NOKARI_OK);
        for (int32_t requestType : {NOKARI_ENGINE_BASE, NOKARI_ENGINE_SECOND}) {
            const CharImageRequest request = art.request(requestType, NOKARI_FLAG_VERTICAL);
            RecogResult result;
            std::memset(&result, 0xA5, sizeof result);
            ASSERT_EQ(recognise(&request, &result), NOKARI_OK);
            // At most nine codes, then the end markers at the same index.
            int end = 0;
            while (end < 10 && result.codes[end] != NOKARI_END_CODE) ++end;
            ASSERT_LT(end, 10);
            EXPECT_GE(end, 1);
            EXPECT_EQ(result.scores[end], NOKARI_END_SCORE);
            for (int i = 0; i < end; ++i) {
                EXPECT_GE(result.scores[i], 0);
                EXPECT_LE(result.scores[i], 254);
            }
        }
        const CharImageRequest reserved = art.request(type, NOKARI_FLAG_RESERVED);
        RecogResult result;
        EXPECT_EQ(recognise(&reserved, &result), NOKARI_BAD_ARGUMENT);
        freeLibrary(&descriptor);
        freeLibrary(&descriptor);  // a second free does nothing
        const CharImageRequest request = art.request(type);
        EXPECT_EQ(recognise(&request, &result), NOKARI_BAD_ARGUMENT);  // released
    }
    dir.remove("jpserht.dat");
    const LibraryDescriptor base{0, NOKARI_ENGINE_BASE};
    EXPECT_EQ(loadLibrary(&base), NOKARI_FILE_CANNOT_OPEN);
}

// An installed copy of the platform library finds the installed data folder
// with no NOKARI_DATA_DIR: <prefix>/<libdir>/libventola.so looks in
// <prefix>/<datadir>/nokari.
TEST(Host, InstalledPlatformLibraryFindsTheInstalledDataFolder) {
    FixtureDataDir scratch;
    const fs::path prefix = fs::path(scratch.path()) / "prefix";
    const fs::path libDir = prefix / NOKARI_INSTALL_LIBDIR;
    const fs::path dataDir = prefix / NOKARI_INSTALL_DATADIR / "nokari";
    fs::create_directories(libDir);
    fs::create_directories(dataDir);
    fs::copy_file(scratch.file("jpcode.uni"), dataDir / "jpcode.uni");
    const fs::path copy = libDir / fs::path(NOKARI_VENTOLA_PATH).filename();
    fs::copy_file(NOKARI_VENTOLA_PATH, copy);

    Module ventola(copy.c_str());
    ASSERT_NE(ventola.handle(), nullptr) << dlerror();
    using PathFn = const wchar_t* (*)(const wchar_t*);
    const auto makePath = ventola.symbol<PathFn>("MakeSystemPathDataW");
    ASSERT_NE(makePath, nullptr);
    unsetenv("NOKARI_DATA_DIR");
    const wchar_t* wide = makePath(L"jpcode.uni");
    ASSERT_NE(wide, nullptr);
    std::string path;
    for (const wchar_t* p = wide; *p; ++p) path.push_back(static_cast<char>(*p));  // ASCII here
    EXPECT_TRUE(fs::equivalent(path, dataDir / "jpcode.uni")) << path;
    // Without a dictionary there, the source tree's folder is the fallback.
    fs::remove(dataDir / "jpcode.uni");
    const wchar_t* fallback = makePath(L"jptree.dat");
    ASSERT_NE(fallback, nullptr);
    path.clear();
    for (const wchar_t* p = fallback; *p; ++p) path.push_back(static_cast<char>(*p));
    EXPECT_EQ(path, NOKARI_SOURCE_DATA_DIR "/jptree.dat");
}

}  // namespace
