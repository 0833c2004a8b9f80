// Fuzzes the data-text reader and the cipher: arbitrary file texts must never crash, and
// whatever deciphers must encipher and decipher back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/trace.h"
#include "utils/data_text.h"
#include "utils/encrypt_util.h"

using vintrel::utils::decodeDataText;
using vintrel::utils::EncryptUtil;
using vintrel::utils::kDefaultCipherKey;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vintrel::platform::Trace::setLevel(vintrel::platform::TraceLevel::Off);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string key(kDefaultCipherKey);

  auto plain = decodeDataText(text, key);
  auto packed = EncryptUtil::decrypt(text, key, true);

  // The first bytes double as a key text, so odd keys are tried as well.
  const std::string otherKey = text.substr(0, 20);
  EncryptUtil::decrypt(text, otherKey, false);

  for (const auto* result : {&plain, &packed}) {
    if (!*result || (*result)->size() > vintrel::utils::kMaxCipherTextBytes) continue;
    for (bool compression : {false, true}) {
      auto again = EncryptUtil::encrypt(**result, key, compression);
      if (!again) std::abort();
      auto back = EncryptUtil::decrypt(*again, key, compression);
      if (!back || *back != **result) std::abort();
    }
  }
  return 0;
}
