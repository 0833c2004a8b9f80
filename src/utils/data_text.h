#pragma once
// The text of a data file as the data-file loader reads it: plain markup, or enciphered text.
#include <optional>
#include <string>

namespace vintrel::utils {

// True when the text is plain markup: its first character is "<", possibly after a UTF-8
// byte-order mark and/or white space.
bool isPlainDataText(const std::string& fileText);

// Plain markup is given back as it stands, less a leading byte-order mark. Any other text is
// deciphered with the key text (no decompression); nullopt, with the cipher's trace line, when
// that fails.
std::optional<std::string> decodeDataText(const std::string& fileText, const std::string& key);

}  // namespace vintrel::utils
