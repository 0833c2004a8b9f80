/*
 * Tells plain markup from enciphered text by the first character after any byte-order mark and
 * white space, and sends whatever is not markup to the cipher.
 */
#include "utils/data_text.h"

#include <string_view>

#include "utils/encrypt_util.h"

namespace vintrel::utils {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The view points into the caller's string, so that string must outlive it.
std::string_view withoutBom(const std::string& text) {
  std::string_view view(text);
  if (view.substr(0, kBom.size()) == kBom) view.remove_prefix(kBom.size());
  return view;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

bool isPlainDataText(const std::string& fileText) {
  std::string_view view = withoutBom(fileText);
  std::size_t i = 0;
  while (i < view.size() && isSpace(view[i])) ++i;
  // Empty or all-blank text counts as not plain, so decodeDataText passes it to decrypt, which
  // gives nullopt.
  return i < view.size() && view[i] == '<';
}

std::optional<std::string> decodeDataText(const std::string& fileText, const std::string& key) {
  std::string_view view = withoutBom(fileText);
  if (isPlainDataText(fileText)) return std::string(view);
  return EncryptUtil::decrypt(view, key, false);
}

}  // namespace vintrel::utils
