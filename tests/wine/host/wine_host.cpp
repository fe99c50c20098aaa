// wine_host.cpp - a 32-bit Windows host for NOKARI.DLL, run under Wine.
//
//   nokari_wine_host interface <fixture folder> <cases.req>
//       loads NOKARI.DLL and VENTOLA.DLL from the folder of this program with
//       LoadLibrary/GetProcAddress and checks the export and import tables,
//       the stdcall discipline, the statuses of load and recognition, the
//       empty box, engine types 3 and 9 and the data-file lookup
//   nokari_wine_host agree <cases.req> <expected.res>
//       runs the case file through NOKARI.DLL (data files from
//       NOKARI_DATA_DIR or beside VENTOLA.DLL) and compares every status and
//       result record with the native run, byte for byte
//
// Paths are taken relative to the working directory. Exit status 0 when
// every check passed.
#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "nokari.h"
#include "request_file.h"

extern "C" {
int32_t probeCall(const void* fn, int32_t argCount, const uint32_t* args, uint32_t entryMisalignment);
int32_t probeEntryOffset(void);
extern uint32_t probeStackDelta, probeEbx, probeEsi, probeEdi, probeEbp;
}

namespace {

using wine_cases::Case;

typedef int32_t(__stdcall* LoadFn)(const LibraryDescriptor*);
typedef int32_t(__stdcall* RecogFn)(const CharImageRequest*, RecogResult*);
typedef void(__stdcall* FreeFn)(const LibraryDescriptor*);
typedef const wchar_t*(__cdecl* PathFn)(const wchar_t*);

struct Engine {
    HMODULE module = nullptr;
    HMODULE platform = nullptr;
    LoadFn load = nullptr;
    RecogFn recog = nullptr;
    FreeFn release = nullptr;
    PathFn makePath = nullptr;
};

Engine engine;
int failures = 0;
int testFailures = 0;

void fail(int line, const char* format, ...) {
    ++failures;
    ++testFailures;
    std::printf("  line %d: ", line);
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::putchar('\n');
}

#define CHECK(cond, ...)                                   \
    do {                                                   \
        if (!(cond)) fail(__LINE__, __VA_ARGS__);          \
    } while (0)

void runTest(const char* name, void (*test)()) {
    testFailures = 0;
    test();
    std::printf("[%s] %s\n", testFailures == 0 ? "  ok  " : "FAILED", name);
    std::fflush(stdout);
}

std::wstring programFolder() {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    std::wstring path(buffer, length);
    return path.substr(0, path.find_last_of(L"\\/"));
}

std::wstring fullPath(const char* relative) {
    wchar_t wide[MAX_PATH];
    wchar_t full[MAX_PATH];
    MultiByteToWideChar(CP_UTF8, 0, relative, -1, wide, MAX_PATH);
    GetFullPathNameW(wide, MAX_PATH, full, nullptr);
    return full;
}

std::string narrow(const std::wstring& wide) {
    char buffer[MAX_PATH * 3];
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, buffer, sizeof buffer, nullptr, nullptr);
    return buffer;
}

// GetProcAddress answers a generic function pointer; go through void* to
// give it the entry point's real type.
template <typename Fn>
Fn entryPoint(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

bool openEngine() {
    const std::wstring folder = programFolder();
    engine.platform = LoadLibraryW((folder + L"\\VENTOLA.DLL").c_str());
    engine.module = LoadLibraryW((folder + L"\\NOKARI.DLL").c_str());
    if (engine.module == nullptr || engine.platform == nullptr) {
        std::fprintf(stderr, "cannot load NOKARI.DLL/VENTOLA.DLL from %s (error %lu)\n", narrow(folder).c_str(),
                     GetLastError());
        return false;
    }
    engine.load = entryPoint<LoadFn>(engine.module, "LoadJapaneseLibrary");
    engine.recog = entryPoint<RecogFn>(engine.module, "RecogJapaneseChar");
    engine.release = entryPoint<FreeFn>(engine.module, "FreeJapaneseLibrary");
    engine.makePath = entryPoint<PathFn>(engine.platform, "MakeSystemPathDataW");
    if (engine.load == nullptr || engine.recog == nullptr || engine.release == nullptr || engine.makePath == nullptr) {
        std::fprintf(stderr, "an entry point is missing from the DLLs\n");
        return false;
    }
    return true;
}

void setDataFolder(const std::wstring& folder) {
    SetEnvironmentVariableW(L"NOKARI_DATA_DIR", folder.empty() ? nullptr : folder.c_str());
}

int32_t load(int32_t type) {
    const LibraryDescriptor descriptor = {0, type};
    return engine.load(&descriptor);
}

void release(int32_t type) {
    const LibraryDescriptor descriptor = {0, type};
    engine.release(&descriptor);
}

// --- the module's tables -------------------------------------------------

const IMAGE_NT_HEADERS32* ntHeaders(HMODULE module) {
    const uint8_t* base = reinterpret_cast<const uint8_t*>(module);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    return reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
}

std::vector<std::string> exportedNames(HMODULE module) {
    const uint8_t* base = reinterpret_cast<const uint8_t*>(module);
    const IMAGE_DATA_DIRECTORY& dir = ntHeaders(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    std::vector<std::string> names;
    if (dir.VirtualAddress == 0) return names;
    const IMAGE_EXPORT_DIRECTORY* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    const DWORD* nameRvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) names.push_back(reinterpret_cast<const char*>(base + nameRvas[i]));
    return names;
}

// Names imported from `dll` (case-insensitive), empty when nothing is.
std::vector<std::string> importedNames(HMODULE module, const char* dll) {
    const uint8_t* base = reinterpret_cast<const uint8_t*>(module);
    const IMAGE_DATA_DIRECTORY& dir = ntHeaders(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::vector<std::string> names;
    if (dir.VirtualAddress == 0) return names;
    for (const IMAGE_IMPORT_DESCRIPTOR* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
         d->Name != 0; ++d) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), dll) != 0) continue;
        const DWORD lookup = d->OriginalFirstThunk != 0 ? d->OriginalFirstThunk : d->FirstThunk;
        for (const IMAGE_THUNK_DATA32* t = reinterpret_cast<const IMAGE_THUNK_DATA32*>(base + lookup);
             t->u1.AddressOfData != 0; ++t) {
            if ((t->u1.Ordinal & IMAGE_ORDINAL_FLAG32) != 0) continue;
            const IMAGE_IMPORT_BY_NAME* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + t->u1.AddressOfData);
            names.push_back(reinterpret_cast<const char*>(byName->Name));
        }
    }
    return names;
}

bool contains(const std::vector<std::string>& names, const char* name) {
    for (const std::string& n : names) {
        if (n == name) return true;
    }
    return false;
}

// --- shared fixtures -------------------------------------------------------

std::wstring fixtureFolder;
std::vector<Case> cases;
std::vector<std::size_t> glyphCases;  // indices of cases rendered from a character

// A request over case c's page; `rows` must outlive the call.
CharImageRequest requestFor(const Case& c, std::vector<const uint8_t*>& rows, int32_t type, uint8_t flags) {
    rows.resize(static_cast<std::size_t>(c.header.pageHeight) + 1);
    for (int32_t y = 0; y < c.header.pageHeight; ++y) {
        rows[static_cast<std::size_t>(y)] = c.page.data() + static_cast<std::size_t>(y) * c.header.rowBytes;
    }
    CharImageRequest r;
    std::memset(&r, 0, sizeof r);
    r.engineType = type;
    r.flags = flags;
    r.rows = rows.data();
    r.top = c.header.top;
    r.bottom = c.header.bottom;
    r.left = c.header.left;
    r.right = c.header.right;
    r.extentA = c.header.extentA;
    r.extentB = c.header.extentB;
    return r;
}

struct Outcome {
    int32_t status;
    RecogResult result;
    bool operator==(const Outcome& o) const {
        return status == o.status && std::memcmp(&result, &o.result, sizeof result) == 0;
    }
};

Outcome recognise(const Case& c, int32_t type, uint8_t flags, std::size_t pattern = 1) {
    std::vector<const uint8_t*> rows;
    const CharImageRequest request = requestFor(c, rows, type, flags);
    Outcome o;
    wine_cases::prefillResult(o.result, pattern);
    o.status = engine.recog(&request, &o.result);
    return o;
}

// Copies the fixture dictionaries into a scratch folder; `edit` may then
// shorten, lengthen or delete files there.
std::wstring scratchCopy() {
    const std::wstring scratch = fullPath("scratch");
    CreateDirectoryW(scratch.c_str(), nullptr);
    for (const wchar_t* name : {L"jpcode.uni", L"jptree.dat", L"jpprint.dat", L"jpserht.dat", L"jpprint2.dat", L"jpuser.dat"}) {
        CopyFileW((fixtureFolder + L"\\" + name).c_str(), (scratch + L"\\" + name).c_str(), FALSE);
    }
    return scratch;
}

void resizeFile(const std::wstring& path, long bytes) {
    std::vector<uint8_t> content;
    wine_cases::readWholeFile(narrow(path).c_str(), content);
    content.resize(static_cast<std::size_t>(bytes), 0);
    wine_cases::writeWholeFile(narrow(path).c_str(), content);
}

// --- the tests -------------------------------------------------------------

void testExportsAndImports() {
    const std::vector<std::string> names = exportedNames(engine.module);
    CHECK(names.size() == 3, "NOKARI.DLL exports %u names, not 3", static_cast<unsigned>(names.size()));
    for (const char* name : {"LoadJapaneseLibrary", "RecogJapaneseChar", "FreeJapaneseLibrary"}) {
        CHECK(contains(names, name), "%s is not exported by that name", name);
    }
    for (const char* decorated : {"_LoadJapaneseLibrary@4", "LoadJapaneseLibrary@4", "_RecogJapaneseChar@8",
                                  "RecogJapaneseChar@8", "_FreeJapaneseLibrary@4", "FreeJapaneseLibrary@4"}) {
        CHECK(GetProcAddress(engine.module, decorated) == nullptr, "decorated name %s is exported", decorated);
    }
    CHECK(contains(exportedNames(engine.platform), "MakeSystemPathDataW"), "VENTOLA.DLL lacks MakeSystemPathDataW");

    // The data files are found through the platform library and opened with
    // the runtime's wide open; the aligned heap is the runtime's.
    CHECK(contains(importedNames(engine.module, "VENTOLA.DLL"), "MakeSystemPathDataW"),
          "NOKARI.DLL does not import MakeSystemPathDataW from VENTOLA.DLL");
    const std::vector<std::string> runtime = importedNames(engine.module, "msvcrt.dll");
    for (const char* name : {"_wfopen", "_aligned_malloc", "_aligned_free"}) {
        CHECK(contains(runtime, name), "NOKARI.DLL does not import %s from msvcrt.dll", name);
    }
    CHECK(!contains(runtime, "fopen"), "NOKARI.DLL imports the narrow fopen");
    // Nothing beyond the system's own libraries may be needed on a host.
    for (const char* dll : {"libgcc_s_dw2-1.dll", "libstdc++-6.dll", "libwinpthread-1.dll"}) {
        CHECK(importedNames(engine.module, dll).empty() && importedNames(engine.platform, dll).empty(),
              "a DLL imports from %s", dll);
    }
}

void expectCleanCall(const char* what, uint32_t misalignment) {
    CHECK(probeStackDelta == 0, "%s (entry esp %% 16 = %u): stack moved by %d bytes after return", what,
          misalignment, static_cast<int>(probeStackDelta));
    CHECK(probeEbx == 0x5EB05EB0u && probeEsi == 0x51515151u && probeEdi == 0xD1D1D1D1u && probeEbp == 0xBDBDBDBDu,
          "%s (entry esp %% 16 = %u): a callee-saved register changed", what, misalignment);
}

// Every export called as a 32-bit host calls it: arguments pushed right to
// left, removed by the callee, callee-saved registers kept, and a stack that
// is only 4-byte aligned on entry.
void testStdcallDiscipline() {
    setDataFolder(fixtureFolder);
    const LibraryDescriptor bad = {0, 5};
    const LibraryDescriptor base = {0, NOKARI_ENGINE_BASE};
    const Case& glyph = cases[glyphCases.at(0)];
    std::vector<const uint8_t*> rows;
    const CharImageRequest request = requestFor(glyph, rows, NOKARI_ENGINE_BASE, 0);
    const Outcome direct = [&] {
        CHECK(load(NOKARI_ENGINE_BASE) == NOKARI_OK, "fixture load failed");
        Outcome o = recognise(glyph, NOKARI_ENGINE_BASE, 0);
        release(NOKARI_ENGINE_BASE);
        return o;
    }();
    for (uint32_t misalignment : {0u, 4u, 8u, 12u}) {
        const int32_t offset = probeCall(reinterpret_cast<const void*>(&probeEntryOffset), 0, nullptr, misalignment);
        CHECK(offset == static_cast<int32_t>(misalignment), "the probe entered with esp %% 16 = %d, not %u", offset,
              misalignment);
        uint32_t args[2] = {reinterpret_cast<uint32_t>(&bad), 0};
        CHECK(probeCall(reinterpret_cast<const void*>(engine.load), 1, args, misalignment) == NOKARI_BAD_ARGUMENT,
              "load with type 5 through the probe");
        expectCleanCall("LoadJapaneseLibrary", misalignment);

        args[0] = reinterpret_cast<uint32_t>(&base);
        CHECK(probeCall(reinterpret_cast<const void*>(engine.load), 1, args, misalignment) == NOKARI_OK,
              "load with type 3 through the probe");
        expectCleanCall("LoadJapaneseLibrary", misalignment);

        Outcome probed;
        wine_cases::prefillResult(probed.result, 1);
        args[0] = reinterpret_cast<uint32_t>(&request);
        args[1] = reinterpret_cast<uint32_t>(&probed.result);
        probed.status = probeCall(reinterpret_cast<const void*>(engine.recog), 2, args, misalignment);
        expectCleanCall("RecogJapaneseChar", misalignment);
        CHECK(probed == direct, "recognition through the probe (entry esp %% 16 = %u) differs from a direct call",
              misalignment);

        args[0] = reinterpret_cast<uint32_t>(&base);
        probeCall(reinterpret_cast<const void*>(engine.release), 1, args, misalignment);
        expectCleanCall("FreeJapaneseLibrary", misalignment);
    }
}

// One row per load: how the scratch copy is changed, the type, the status.
void testLoadStatuses() {
    struct Row {
        const char* what;
        const wchar_t* file;  // null: no change
        long size;            // -1: delete the file
        int32_t type;
        int32_t expected;
    };
    const Row rows[] = {
        {"engine type 5", nullptr, 0, 5, NOKARI_BAD_ARGUMENT},
        {"engine type 0", nullptr, 0, 0, NOKARI_BAD_ARGUMENT},
        {"intact files, type 3", nullptr, 0, 3, NOKARI_OK},
        {"intact files, type 9", nullptr, 0, 9, NOKARI_OK},
        {"jpserht.dat deleted", L"jpserht.dat", -1, 3, NOKARI_FILE_CANNOT_OPEN},
        {"jptree.dat deleted", L"jptree.dat", -1, 9, NOKARI_FILE_CANNOT_OPEN},
        {"jpprint.dat one byte short", L"jpprint.dat", 7327059, 3, NOKARI_FILE_TOO_SHORT},
        {"jpprint.dat one byte long", L"jpprint.dat", 7327061, 3, NOKARI_OK},
        {"jpcode.uni of 6536 bytes, type 3", L"jpcode.uni", 6536, 3, NOKARI_OK},
        {"jpcode.uni of 6536 bytes, type 9", L"jpcode.uni", 6536, 9, NOKARI_FILE_TOO_SHORT},
        {"jpprint2.dat deleted, type 3", L"jpprint2.dat", -1, 3, NOKARI_OK},
        {"jpprint2.dat deleted, type 9", L"jpprint2.dat", -1, 9, NOKARI_FILE_CANNOT_OPEN},
        {"jpuser.dat deleted", L"jpuser.dat", -1, 9, NOKARI_OK},
        {"jpuser.dat short of its templates", L"jpuser.dat", 2048 + 5 * 192 - 1, 3, NOKARI_FILE_TOO_SHORT},
    };
    const std::wstring scratch = scratchCopy();
    for (const Row& row : rows) {
        if (row.file != nullptr) {
            const std::wstring path = scratch + L"\\" + row.file;
            if (row.size < 0) {
                DeleteFileW(path.c_str());
            } else {
                resizeFile(path, row.size);
            }
        }
        setDataFolder(scratch);
        const int32_t status = load(row.type);
        CHECK(status == row.expected, "%s: load answered %d, expected %d", row.what, status, row.expected);
        release(row.type);
        // Restore the scratch copy; then a new load must succeed.
        if (row.file != nullptr) {
            CopyFileW((fixtureFolder + L"\\" + row.file).c_str(), (scratch + L"\\" + row.file).c_str(), FALSE);
        }
        CHECK(load(row.type == 9 ? 9 : 3) == NOKARI_OK, "%s: the next load failed", row.what);
        release(3);
    }
    setDataFolder(fullPath("no-such-folder"));
    CHECK(load(3) == NOKARI_FILE_CANNOT_OPEN, "a missing data folder does not answer 17");
    release(3);
    release(3);  // a second free is harmless
}

void testRecognitionStatuses() {
    setDataFolder(fixtureFolder);
    CHECK(load(NOKARI_ENGINE_BASE) == NOKARI_OK, "fixture load failed");
    const Case& glyph = cases[glyphCases.at(1)];
    const Outcome zero = recognise(glyph, 3, 0);
    const Outcome one = recognise(glyph, 3, 1);
    CHECK(zero.status == NOKARI_OK && one.status == NOKARI_OK, "flags 0 and 1 not accepted");
    CHECK(zero.result.codes[0] != 0x20, "a rendered character was answered as a blank");
    CHECK(recognise(glyph, 9, 0xFC) == zero, "flags 0xFC do not behave like 0");
    CHECK(recognise(glyph, 9, 0xFD) == one, "flags 0xFD do not behave like 1");
    RecogResult untouched;
    wine_cases::prefillResult(untouched, 1);
    struct Row {
        int32_t type;
        uint8_t flags;
    };
    for (const Row& row : {Row{0, 0}, Row{4, 0}, Row{5, 1}, Row{-3, 0}, Row{3, 2}, Row{9, 3}, Row{3, 0xFE}}) {
        const Outcome o = recognise(glyph, row.type, row.flags);
        CHECK(o.status == NOKARI_BAD_ARGUMENT, "type %d flags 0x%02X answered %d, not 2", row.type, row.flags,
              o.status);
        CHECK(std::memcmp(&o.result, &untouched, sizeof untouched) == 0,
              "type %d flags 0x%02X touched the result record", row.type, row.flags);
    }
    release(NOKARI_ENGINE_BASE);
}

// Ink-free boxes: U+0020 with score 254, both flags 0, every other byte left
// as the host put it.
void testEmptyBoxes() {
    setDataFolder(fixtureFolder);
    CHECK(load(NOKARI_ENGINE_SECOND) == NOKARI_OK, "fixture load failed");
    int seen = 0;
    for (const Case& c : cases) {
        if (c.header.code != 0 || c.header.loadType != NOKARI_ENGINE_BASE) continue;
        ++seen;
        const Outcome o = recognise(c, 9, 1, 7);
        RecogResult expected;
        wine_cases::prefillResult(expected, 7);
        expected.fourthGapFlag = 0;
        expected.secondGapFlag = 0;
        expected.codes[0] = 0x20;
        expected.codes[1] = 0xFFFF;
        expected.scores[0] = 254;
        expected.scores[1] = 0x7FFF;
        CHECK(o.status == NOKARI_OK, "empty box %d answered %d", seen, o.status);
        CHECK(std::memcmp(&o.result, &expected, sizeof expected) == 0,
              "empty box %d (box %d..%d x %d..%d, extents %d/%d): record differs from the blank answer", seen,
              c.header.left, c.header.right, c.header.top, c.header.bottom, c.header.extentA, c.header.extentB);
    }
    CHECK(seen >= 3, "the case file holds only %d ink-free boxes", seen);
    release(NOKARI_ENGINE_SECOND);
}

// The type of the load decides the mode; the request's type is only checked.
void testEngineTypes() {
    setDataFolder(fixtureFolder);
    const std::size_t sample = glyphCases.size() < 60 ? glyphCases.size() : 60;
    std::vector<Outcome> base(sample), second(sample);
    for (int32_t loadType : {NOKARI_ENGINE_BASE, NOKARI_ENGINE_SECOND}) {
        CHECK(load(loadType) == NOKARI_OK, "fixture load with type %d failed", loadType);
        for (std::size_t i = 0; i < sample; ++i) {
            const Case& c = cases[glyphCases[i]];
            const Outcome asBase = recognise(c, NOKARI_ENGINE_BASE, 0);
            const Outcome asSecond = recognise(c, NOKARI_ENGINE_SECOND, 0);
            CHECK(asBase.status == NOKARI_OK && asBase == asSecond,
                  "load %d, case %u: request types 3 and 9 answer differently", loadType, static_cast<unsigned>(i));
            (loadType == NOKARI_ENGINE_BASE ? base : second)[i] = asBase;
        }
        release(loadType);
    }
    // The fixture's second dictionary holds the codes 0x5C00 and up, which
    // only the type-9 refinement can bring into a result.
    int secondCodesUnderBase = 0, secondCodesUnderSecond = 0;
    for (std::size_t i = 0; i < sample; ++i) {
        for (int k = 0; k < 10 && base[i].result.codes[k] != 0xFFFF; ++k) {
            secondCodesUnderBase += base[i].result.codes[k] >= 0x5C00 && base[i].result.codes[k] < 0x5C00 + 3394;
        }
        for (int k = 0; k < 10 && second[i].result.codes[k] != 0xFFFF; ++k) {
            secondCodesUnderSecond += second[i].result.codes[k] >= 0x5C00 && second[i].result.codes[k] < 0x5C00 + 3394;
        }
    }
    CHECK(secondCodesUnderBase == 0, "type 3 answered %d second-dictionary codes", secondCodesUnderBase);
    CHECK(secondCodesUnderSecond > 0, "type 9 never brought a second-dictionary code into a result");
}

void testDataFilePaths() {
    const std::wstring folder = fullPath("somewhere");
    setDataFolder(folder);
    const wchar_t* path = engine.makePath(L"jpcode.uni");
    CHECK(path != nullptr && std::wcscmp(path, (folder + L"\\jpcode.uni").c_str()) == 0,
          "with NOKARI_DATA_DIR set the path is %ls", path == nullptr ? L"(null)" : path);
    for (const wchar_t* bad : {L"..\\jpcode.uni", L"../jpcode.uni", L"..", L"sub\\jpcode.uni", L"sub/jpcode.uni",
                               L"C:jpcode.uni", L"C:\\jpcode.uni", L""}) {
        CHECK(engine.makePath(bad) == nullptr, "the name %ls was not refused", bad);
    }
    setDataFolder(L"");
    const std::wstring beside = programFolder();
    path = engine.makePath(L"jptree.dat");
    CHECK(path != nullptr && lstrcmpiW(path, (beside + L"\\jptree.dat").c_str()) == 0,
          "without NOKARI_DATA_DIR the path is %ls", path == nullptr ? L"(null)" : path);
}

// Without NOKARI_DATA_DIR the engine loads the files beside VENTOLA.DLL.
void testFilesBesideTheDll() {
    const std::wstring beside = programFolder();
    const wchar_t* names[] = {L"jpcode.uni", L"jptree.dat", L"jpprint.dat", L"jpserht.dat"};
    setDataFolder(L"");
    CHECK(load(3) == NOKARI_FILE_CANNOT_OPEN, "a load without data files beside the DLL did not answer 17");
    release(3);
    for (const wchar_t* name : names) {
        CopyFileW((fixtureFolder + L"\\" + name).c_str(), (beside + L"\\" + name).c_str(), FALSE);
    }
    CHECK(load(3) == NOKARI_OK, "the files beside VENTOLA.DLL were not loaded");
    release(3);
    for (const wchar_t* name : names) DeleteFileW((beside + L"\\" + name).c_str());
}

// A data folder whose name is outside every ANSI code page still loads: the
// path stays wide from VENTOLA.DLL to the open.
void testWideFolderName() {
    const std::wstring folder = fullPath("scratch") + L"\\\u8f9e\u66f8-\u0434\u0430\u043d\u043d\u044b\u0435";
    CreateDirectoryW(fullPath("scratch").c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    for (const wchar_t* name : {L"jpcode.uni", L"jptree.dat", L"jpprint.dat", L"jpserht.dat", L"jpprint2.dat"}) {
        CHECK(CopyFileW((fixtureFolder + L"\\" + name).c_str(), (folder + L"\\" + name).c_str(), FALSE) != 0,
              "cannot copy %ls into the wide-named folder", name);
    }
    setDataFolder(folder);
    CHECK(load(NOKARI_ENGINE_SECOND) == NOKARI_OK, "the dictionaries in a folder with a non-ANSI name do not load");
    release(NOKARI_ENGINE_SECOND);
}

bool readCaseFile(const char* path) {
    if (!wine_cases::readCases(path, cases)) {
        std::fprintf(stderr, "%s: missing or malformed case file\n", path);
        return false;
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].header.code != 0 && cases[i].header.loadType == NOKARI_ENGINE_BASE) glyphCases.push_back(i);
    }
    if (glyphCases.size() < 2) {
        std::fprintf(stderr, "%s: too few rendered characters\n", path);
        return false;
    }
    return true;
}

int interfaceTests(const char* fixture, const char* casePath) {
    fixtureFolder = fullPath(fixture);
    if (!readCaseFile(casePath) || !openEngine()) return 1;
    runTest("exports and imports", testExportsAndImports);
    runTest("stdcall discipline", testStdcallDiscipline);
    runTest("load statuses", testLoadStatuses);
    runTest("recognition statuses", testRecognitionStatuses);
    runTest("empty boxes", testEmptyBoxes);
    runTest("engine types 3 and 9", testEngineTypes);
    runTest("data-file paths", testDataFilePaths);
    runTest("data files beside the DLL", testFilesBesideTheDll);
    runTest("data folder with a wide name", testWideFolderName);
    std::printf("%s: %d failed check(s)\n", failures == 0 ? "PASSED" : "FAILED", failures);
    return failures == 0 ? 0 : 1;
}

const char* fieldAt(std::size_t offset) {
    if (offset < 4) return "status";
    offset -= 4;
    if (offset < 4) return "fourthGapFlag";
    if (offset < 8) return "secondGapFlag";
    if (offset < 10) return "untouched bytes";
    if (offset < 202) return "features";
    if (offset < 222) return "codes";
    return "scores";
}

int agreement(const char* casePath, const char* expectedPath) {
    std::vector<uint8_t> expected;
    if (!wine_cases::readCases(casePath, cases)) {
        std::fprintf(stderr, "%s: missing or malformed case file\n", casePath);
        return 1;
    }
    if (!wine_cases::readWholeFile(expectedPath, expected)) {
        std::fprintf(stderr, "%s: cannot read the native results\n", expectedPath);
        return 1;
    }
    if (!openEngine()) return 1;
    std::vector<uint8_t> actual;
    if (!wine_cases::runCases(cases, engine.load, engine.recog, engine.release, actual)) return 1;
    if (actual.size() != expected.size()) {
        std::fprintf(stderr, "FAILED: %u result bytes under Wine, %u native\n", static_cast<unsigned>(actual.size()),
                     static_cast<unsigned>(expected.size()));
        return 1;
    }
    const std::size_t record = wine_cases::kResultRecordBytes;
    int differing = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const uint8_t* a = &actual[i * record];
        const uint8_t* e = &expected[i * record];
        if (std::memcmp(a, e, record) == 0) continue;
        if (++differing <= 10) {
            std::size_t at = 0;
            while (a[at] == e[at]) ++at;
            std::fprintf(stderr, "case %u (U+%04X, load %d, flags 0x%02X): first difference in %s at byte %u\n",
                         static_cast<unsigned>(i), static_cast<unsigned>(cases[i].header.code),
                         cases[i].header.loadType, static_cast<unsigned>(cases[i].header.flags), fieldAt(at),
                         static_cast<unsigned>(at));
        }
    }
    std::printf("%s: %u cases, %d records differ\n", differing == 0 ? "PASSED" : "FAILED",
                static_cast<unsigned>(cases.size()), differing);
    return differing == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "interface" && argc == 4) return interfaceTests(argv[2], argv[3]);
    if (command == "agree" && argc == 4) return agreement(argv[2], argv[3]);
    std::fprintf(stderr, "usage: %s interface <fixture folder> <cases.req>\n       %s agree <cases.req> <expected.res>\n",
                 argv[0], argv[0]);
    return 2;
}
