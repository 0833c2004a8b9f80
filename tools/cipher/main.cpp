// vintrel-cipher: enciphers a plain data file for the player, or deciphers an enciphered one.
//   vintrel-cipher enc|dec FILE [--key KEYTEXT | --key-file KEYFILE] [--zlib]
// The result goes to standard output. Without a key the player's default key text is used.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/tool_main.h"
#include "platform/files.h"
#include "utils/convert.h"
#include "utils/encrypt_util.h"

namespace {

using vintrel::utils::EncryptUtil;

int usage() {
  std::cerr << "usage: vintrel-cipher enc|dec FILE [--key KEYTEXT | --key-file KEYFILE] [--zlib]\n"
               "  enc  encipher a plain text file (at most 65535 bytes of UTF-8)\n"
               "  dec  decipher an enciphered data file\n"
               "  --key       the key text (Base64 of the key bytes); the default key when absent\n"
               "  --key-file  read the key text from a file (keeps it out of the process list)\n"
               "  --zlib      add or remove the compression layer\n";
  return 1;
}

// Reads a regular file only, as the player reads its data files: a device or a FIFO is
// refused before anything is read. The reason goes to standard error.
std::optional<std::string> readFile(const std::string& path, const char* what) {
  vintrel::platform::FileReadError why;
  auto text = vintrel::platform::readRegularFile(path, 0, &why);
  if (!text) std::cerr << "vintrel-cipher: cannot read the " << what << " " << path << ": " << why.text << "\n";
  return text;
}

}  // namespace

int run(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string_view mode = argv[1];
  if (mode != "enc" && mode != "dec") return usage();
  const std::string file = argv[2];
  std::string key(vintrel::utils::kDefaultCipherKey);
  bool compression = false;
  for (int i = 3; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--key" && i + 1 < argc) {
      key = argv[++i];
    } else if (arg == "--key-file" && i + 1 < argc) {
      auto text = readFile(argv[++i], "key file");
      if (!text) return 1;
      key = vintrel::utils::trim(*text);
    } else if (arg == "--zlib") {
      compression = true;
    } else {
      return usage();
    }
  }

  auto input = readFile(file, "file");
  if (!input) return 1;
  if (mode == "enc") {
    auto result = EncryptUtil::encrypt(*input, key, compression);
    if (!result) {
      std::cerr << "vintrel-cipher: cannot encipher " << file
                << " (longer than 65535 bytes, or the key text gives no key)\n";
      return 1;
    }
    std::cout << *result << '\n';
  } else {
    auto result = EncryptUtil::decrypt(*input, key, compression);
    if (!result) {
      std::cerr << "vintrel-cipher: cannot decipher " << file << " (not enciphered with this key and flag)\n";
      return 1;
    }
    std::cout << *result;
  }
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "vintrel-cipher: cannot write the result\n";
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  return vintrel::app::runTool("vintrel-cipher", [&] { return run(argc, argv); });
}
