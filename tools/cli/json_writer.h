// json_writer.h - just enough JSON output for the nokari command.
#ifndef NOKARI_CLI_JSON_WRITER_H
#define NOKARI_CLI_JSON_WRITER_H

#include <cstdint>
#include <string>

namespace nokari::cli {

// `text` as a JSON string literal, quotes included. Control characters and
// invalid UTF-8 bytes are escaped (the latter as U+FFFD).
std::string jsonString(const std::string& text);

// A UTF-16 code unit as "U+XXXX".
std::string codeName(uint32_t code);

// A code unit as UTF-8 (lone surrogates as U+FFFD).
std::string codeText(uint32_t code);

}  // namespace nokari::cli

#endif
