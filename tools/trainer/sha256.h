// sha256.h - SHA-256 of a file, for the dictionary manifest.
#ifndef NOKARI_TRAINER_SHA256_H
#define NOKARI_TRAINER_SHA256_H

#include <string>

namespace nokari::trainer {

// Lower-case hex digest of the file's bytes; throws when it cannot be read.
std::string sha256File(const std::string& path);
// Digest of a byte string.
std::string sha256Bytes(const std::string& bytes);

}  // namespace nokari::trainer

#endif
