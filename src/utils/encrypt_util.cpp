#include "utils/encrypt_util.h"

#include <nettle/base64.h>
#include <nettle/blowfish.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/trace.h"

namespace vintrel::utils {

namespace {

using platform::Trace;

constexpr std::string_view kEncryptError = "An encryption error occured.";
constexpr std::string_view kDecryptError = "A decryption error occured.";

// Inflated output beyond this is refused as a bad stream, so a hostile text cannot keep the
// player busy. A real compressed text is at most 65,537 bytes.
constexpr std::size_t kMaxInflatedBytes = 16u * 1024u * 1024u;
constexpr std::size_t kMaxCountedBytes = 2 + kMaxCipherTextBytes;

void wipe(void* data, std::size_t size) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  while (size--) *p++ = 0;
}

// The Blowfish key schedule for one call; cleared when the call ends.
class Cipher {
 public:
  bool init(std::string_view keyText) {
    auto key = EncryptUtil::keyBytes(keyText);
    if (!key) return false;
    // Weak keys are still valid keys; both directions use the same schedule.
    blowfish_set_key(&ctx_, key->size(), key->data());
    wipe(key->data(), key->size());
    return true;
  }
  ~Cipher() { wipe(&ctx_, sizeof ctx_); }
  void encrypt(std::vector<std::uint8_t>& buf) const { blowfish_encrypt(&ctx_, buf.size(), buf.data(), buf.data()); }
  void decrypt(std::vector<std::uint8_t>& buf) const { blowfish_decrypt(&ctx_, buf.size(), buf.data(), buf.data()); }

 private:
  blowfish_ctx ctx_{};
};

// Standard Base64 decoding. White space is skipped; a missing final padding is accepted.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) {
  std::vector<std::uint8_t> out(BASE64_DECODE_LENGTH(text.size()) + 1);
  base64_decode_ctx ctx;
  base64_decode_init(&ctx);
  std::size_t length = out.size();
  if (!base64_decode_update(&ctx, &length, out.data(), text.size(), text.data())) return std::nullopt;
  out.resize(length);
  return out;
}

std::string encodeBase64(const std::vector<std::uint8_t>& data) {
  std::string out(BASE64_ENCODE_RAW_LENGTH(data.size()), '\0');
  base64_encode_raw(out.data(), data.size(), data.data());
  return out;
}

std::optional<std::vector<std::uint8_t>> deflateBuffer(const std::vector<std::uint8_t>& in) {
  uLongf size = compressBound(static_cast<uLong>(in.size()));
  std::vector<std::uint8_t> out(size);
  if (compress2(out.data(), &size, in.data(), static_cast<uLong>(in.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

// Inflates a whole zlib stream (its check value included). Only the first kMaxCountedBytes of
// output are kept, as nothing after the counted string is read.
std::optional<std::vector<std::uint8_t>> inflateBuffer(const std::vector<std::uint8_t>& in) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return std::nullopt;
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = static_cast<uInt>(in.size());
  std::vector<std::uint8_t> out;
  std::array<std::uint8_t, 16384> chunk;
  std::size_t total = 0;
  int ret = Z_OK;
  while (true) {
    zs.next_out = chunk.data();
    zs.avail_out = static_cast<uInt>(chunk.size());
    ret = inflate(&zs, Z_NO_FLUSH);
    if (ret != Z_OK && ret != Z_STREAM_END) break;
    std::size_t produced = chunk.size() - zs.avail_out;
    total += produced;
    if (out.size() < kMaxCountedBytes) {
      std::size_t keep = std::min(produced, kMaxCountedBytes - out.size());
      out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(keep));
    }
    if (ret == Z_STREAM_END || total > kMaxInflatedBytes) break;
  }
  inflateEnd(&zs);
  if (ret != Z_STREAM_END || total > kMaxInflatedBytes) return std::nullopt;
  return out;
}

std::optional<std::string> failEncrypt() {
  Trace::error(kEncryptError);
  return std::nullopt;
}

std::optional<std::string> failDecrypt() {
  Trace::error(kDecryptError);
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncryptUtil::keyBytes(std::string_view key) {
  std::vector<std::uint8_t> bytes(BASE64_DECODE_LENGTH(key.size()) + 1);
  base64_decode_ctx ctx;
  base64_decode_init(&ctx);
  std::size_t length = bytes.size();
  // The final check is left out on purpose: an unpadded key text is allowed, and the bits short
  // of a whole byte at its end are dropped.
  if (!base64_decode_update(&ctx, &length, bytes.data(), key.size(), key.data())) {
    wipe(bytes.data(), bytes.size());
    return std::nullopt;
  }
  wipe(bytes.data() + length, bytes.size() - length);
  bytes.resize(length);
  if (bytes.empty() || bytes.size() > BLOWFISH_MAX_KEY_SIZE) {
    wipe(bytes.data(), bytes.size());
    return std::nullopt;
  }
  return bytes;
}

std::optional<std::string> EncryptUtil::encrypt(std::string_view text, std::string_view key, bool compression) {
  if (text.size() > kMaxCipherTextBytes) return failEncrypt();
  Cipher cipher;
  if (!cipher.init(key)) return failEncrypt();

  std::vector<std::uint8_t> buf;
  buf.reserve(text.size() + 2 + BLOWFISH_BLOCK_SIZE);
  buf.push_back(static_cast<std::uint8_t>(text.size() >> 8));
  buf.push_back(static_cast<std::uint8_t>(text.size() & 0xFF));
  buf.insert(buf.end(), text.begin(), text.end());
  if (compression) {
    auto packed = deflateBuffer(buf);
    if (!packed) return failEncrypt();
    buf = std::move(*packed);
  }
  const std::size_t pad = BLOWFISH_BLOCK_SIZE - buf.size() % BLOWFISH_BLOCK_SIZE;
  buf.insert(buf.end(), pad, static_cast<std::uint8_t>(pad));
  cipher.encrypt(buf);
  return encodeBase64(buf);
}

std::optional<std::string> EncryptUtil::decrypt(std::string_view text, std::string_view key, bool compression) {
  Cipher cipher;
  if (!cipher.init(key)) return failDecrypt();
  auto buf = decodeBase64(text);
  if (!buf || buf->empty() || buf->size() % BLOWFISH_BLOCK_SIZE != 0) return failDecrypt();
  cipher.decrypt(*buf);

  const std::uint8_t pad = buf->back();
  if (pad < 1 || pad > BLOWFISH_BLOCK_SIZE) return failDecrypt();
  for (std::size_t i = buf->size() - pad; i < buf->size(); ++i) {
    if ((*buf)[i] != pad) return failDecrypt();
  }
  buf->resize(buf->size() - pad);

  if (compression) {
    auto plain = inflateBuffer(*buf);
    if (!plain) return failDecrypt();
    buf = std::move(plain);
  }
  if (buf->size() < 2) return failDecrypt();
  const std::size_t count = (static_cast<std::size_t>((*buf)[0]) << 8) | (*buf)[1];
  if (count > buf->size() - 2) return failDecrypt();
  return std::string(reinterpret_cast<const char*>(buf->data()) + 2, count);
}

}  // namespace vintrel::utils
