// engine_session.cpp - engine lifecycle and dictionary diagnostics.
#include "engine_session.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cwchar>

#include "exit_codes.h"
#include "nokari.h"
#include "ventola.h"

namespace nokari::cli {
namespace {

struct RequiredFile {
    const char* name;
    long long size3;  // bytes the engine reads in type 3 (0: not read)
    long long size9;  // in type 9
};

// The bytes each data file must hold (the engine ignores anything after).
const RequiredFile kRequiredFiles[] = {
    {"jpcode.uni", 6536, 13324},
    {"jptree.dat", 15336, 15336},
    {"jpprint.dat", 7327060, 7327060},
    {"jpserht.dat", 39216, 39216},
    {"jpprint2.dat", 0, 651648},
};

std::string narrow(const wchar_t* wide) {
    std::string out;
    for (const wchar_t* p = wide; *p != L'\0'; ++p) {
        const uint32_t c = static_cast<uint32_t>(*p);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string folderOf(const std::string& path) {
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string fixHint(const std::string& folder, int32_t engineType) {
    std::string names = "jpcode.uni, jptree.dat, jpprint.dat, jpserht.dat";
    if (engineType == NOKARI_ENGINE_SECOND) names += ", jpprint2.dat";
    const char* env = std::getenv("NOKARI_DATA_DIR");
    return std::string("the dictionaries are looked up in ") + folder +
           (env != nullptr ? " (from NOKARI_DATA_DIR)" : " (the default folder)") +
           "; set NOKARI_DATA_DIR to the folder that holds " + names;
}

}  // namespace

std::string dataFilePath(const char* bareName) {
    std::wstring wide;
    for (const char* p = bareName; *p != '\0'; ++p) wide.push_back(static_cast<wchar_t>(*p));
    const wchar_t* path = MakeSystemPathDataW(wide.c_str());
    return path != nullptr ? narrow(path) : std::string(bareName);
}

std::string explainDictionaryFailure(int32_t status, int32_t engineType) {
    std::string folder = folderOf(dataFilePath("jpcode.uni"));
    for (const RequiredFile& f : kRequiredFiles) {
        const long long need = engineType == NOKARI_ENGINE_SECOND ? f.size9 : f.size3;
        if (need == 0) continue;
        const std::string path = dataFilePath(f.name);
        struct stat info;
        if (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
            return "cannot open dictionary file " + path + "; " + fixHint(folderOf(path), engineType);
        }
        if (static_cast<long long>(info.st_size) < need) {
            return "dictionary file " + path + " is too short (" + std::to_string(info.st_size) + " bytes, needs " +
                   std::to_string(need) + "); " + fixHint(folderOf(path), engineType);
        }
    }
    if (status == NOKARI_FILE_CANNOT_OPEN) {
        return "a dictionary file in " + folder + " cannot be opened (check its permissions); " +
               fixHint(folder, engineType);
    }
    return "the dictionaries in " + folder +
           " are malformed (a code list or the cluster tree is out of range); " + fixHint(folder, engineType);
}

EngineSession::~EngineSession() {
    if (loaded_) {
        LibraryDescriptor descriptor{0, engineType_};
        FreeJapaneseLibrary(&descriptor);
    }
}

int EngineSession::ensureLoaded(std::string* message) {
    if (!tried_) {
        tried_ = true;
        LibraryDescriptor descriptor{0, engineType_};
        const int32_t status = LoadJapaneseLibrary(&descriptor);
        if (status == NOKARI_OK) {
            loaded_ = true;
        } else if (status == NOKARI_FILE_CANNOT_OPEN) {
            exitCode_ = kExitDictionaryMissing;
            message_ = explainDictionaryFailure(status, engineType_);
        } else if (status == NOKARI_FILE_TOO_SHORT) {
            exitCode_ = kExitDictionaryBroken;
            message_ = explainDictionaryFailure(status, engineType_);
        } else if (status == NOKARI_OUT_OF_MEMORY) {
            exitCode_ = kExitEngine;
            message_ = "out of memory while loading the dictionaries";
        } else {
            exitCode_ = kExitEngine;
            message_ = "the engine refused to load (status " + std::to_string(status) + ")";
        }
    }
    *message = message_;
    return exitCode_;
}

}  // namespace nokari::cli
