#pragma once
// A fresh temporary folder, removed with everything in it when the object goes.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vintrel::testing {

class TempDir {
 public:
  // Named "vintrel-<tag>-…" under $TMPDIR (else /tmp); the path is empty when none could be made.
  explicit TempDir(const std::string& tag = "io") {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vintrel-" + tag + "-XXXXXX";
    if (::mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace vintrel::testing
