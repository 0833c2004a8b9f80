#pragma once
// The data-text cipher: a text is written as a 16-bit big-endian byte count and its UTF-8 bytes,
// optionally zlib-compressed, enciphered with Blowfish (ECB, PKCS#5 padding) and written as
// standard Base64. The key is a key text whose Base64 decoding gives the Blowfish key bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vintrel::utils {

// The default key text. The settings expose it as `cipherKey`; never write it to a trace line.
inline constexpr std::string_view kDefaultCipherKey = "leXsjAAvX4d5lg";

// The longest plain text that can be enciphered, in UTF-8 bytes.
inline constexpr std::size_t kMaxCipherTextBytes = 65535;

class EncryptUtil {
 public:
  EncryptUtil() = delete;

  // The enciphered Base64 text, or nullopt with the trace line "An encryption error occured."
  // (a text over 65,535 bytes, a key text that gives no usable key).
  static std::optional<std::string> encrypt(std::string_view text, std::string_view key = kDefaultCipherKey,
                                            bool compression = false);
  // The plain text, or nullopt with the trace line "A decryption error occured." (text that is
  // not Base64, not whole blocks, bad padding, a bad zlib stream, a count beyond the data, or an
  // unusable key). White space inside the Base64 text is ignored; bytes after the counted string
  // are ignored.
  static std::optional<std::string> decrypt(std::string_view text, std::string_view key = kDefaultCipherKey,
                                            bool compression = false);

  // The Blowfish key bytes of a key text: its Base64 decoding, where the text need not be padded
  // to a multiple of four characters (bits short of a whole byte at the end are dropped).
  // nullopt when the text holds a character outside the Base64 alphabet or gives no key of 1 to
  // 56 bytes.
  static std::optional<std::vector<std::uint8_t>> keyBytes(std::string_view key);
};

}  // namespace vintrel::utils
