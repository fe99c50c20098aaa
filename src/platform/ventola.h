/* ventola.h - the platform library: where the engine's data files live. */
#ifndef NOKARI_PLATFORM_VENTOLA_H
#define NOKARI_PLATFORM_VENTOLA_H

#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#if defined(VENTOLA_BUILDING_LIBRARY)
#define VENTOLA_API __declspec(dllexport)
#else
#define VENTOLA_API __declspec(dllimport)
#endif
#else
#define VENTOLA_API __attribute__((visibility("default")))
#endif

/* Answers the full path of the data file `bareName` ("jpcode.uni" ...): in
 * the folder named by NOKARI_DATA_DIR when that is set, else in the default
 * dictionary folder. Null for a name holding a path separator or "..", or
 * when no path can be formed. The string belongs to the library and stays
 * valid until the next call. */
VENTOLA_API const wchar_t* MakeSystemPathDataW(const wchar_t* bareName);

#ifdef __cplusplus
}
#endif

#endif
