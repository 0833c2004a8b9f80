#include "platform/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>

#include "platform/trace.h"

namespace vintrel::platform {

namespace fs = std::filesystem;

namespace {

std::string quoted(std::string_view s) {
  std::string out = "\"";
  out.append(s);
  out += '"';
  return out;
}

void refuse(std::string_view why, std::string_view requester, std::string_view path) {
  std::string line = "Path refused (";
  line.append(why);
  line += "): ";
  line += quoted(path);
  if (!requester.empty()) line += " from " + quoted(requester);
  Trace::warning(line);
}

// "scheme:" at the start, as URLs and drive letters have it.
bool namesScheme(std::string_view p) {
  if (p.empty() || !std::isalpha(static_cast<unsigned char>(p[0]))) return false;
  for (std::size_t i = 1; i < p.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (c == ':') return true;
    if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.')) return false;
  }
  return false;
}

// Splits at "/" and applies "." and ".."; false when ".." climbs above the start.
bool applySegments(std::string_view p, std::vector<std::string_view>& stack) {
  std::size_t i = 0;
  while (i <= p.size()) {
    std::size_t j = p.find('/', i);
    if (j == std::string_view::npos) j = p.size();
    std::string_view seg = p.substr(i, j - i);
    if (seg == "..") {
      if (stack.empty()) return false;
      stack.pop_back();
    } else if (!seg.empty() && seg != ".") {
      stack.push_back(seg);
    }
    i = j + 1;
  }
  return true;
}

// Absolute, scheme and NUL checks shared by requester and path.
const char* formProblem(std::string_view p) {
  if (p.find('\0') != std::string_view::npos) return "holds a NUL byte";
  if (!p.empty() && p[0] == '/') return "absolute";
  if (namesScheme(p)) return "names a URL scheme";
  return nullptr;
}

std::string joinSegments(const std::vector<std::string_view>& stack) {
  std::string out;
  for (std::size_t i = 0; i < stack.size(); ++i) {
    if (i) out += '/';
    out.append(stack[i]);
  }
  return out;
}

std::string errnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

// Reads a whole regular file; nullopt (quietly) when missing, with a trace line on other errors.
template <typename Buffer>
std::optional<Buffer> readWhole(const fs::path& file, std::string_view shownName) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT && errno != ENOTDIR)
      Trace::warning("Cannot read " + quoted(shownName) + ": " + errnoText(errno));
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    Trace::warning("Cannot read " + quoted(shownName) + ": not a regular file");
    return std::nullopt;
  }
  Buffer out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      Trace::warning("Cannot read " + quoted(shownName) + ": " + errnoText(err));
      return std::nullopt;
    }
    if (n == 0) break;
    out.insert(out.end(), chunk, chunk + n);
  }
  ::close(fd);
  return out;
}

bool writeAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

std::mutex& hookMutex() {
  static std::mutex m;
  return m;
}
SaveFolder::BeforeRenameHook& hookSlot() {
  static SaveFolder::BeforeRenameHook hook;
  return hook;
}

}  // namespace

std::optional<std::string> resolveGamePath(std::string_view requesterPath, std::string_view path) {
  if (const char* why = formProblem(path)) {
    refuse(why, requesterPath, path);
    return std::nullopt;
  }
  if (const char* why = formProblem(requesterPath)) {
    refuse(std::string("requester ") + why, requesterPath, path);
    return std::nullopt;
  }
  std::vector<std::string_view> stack;
  // The requester's folder: a trailing "/" names a folder, otherwise drop the file name.
  std::string_view folder = requesterPath;
  if (!folder.empty() && folder.back() != '/') {
    std::size_t slash = folder.rfind('/');
    folder = slash == std::string_view::npos ? std::string_view() : folder.substr(0, slash);
  }
  if (!applySegments(folder, stack)) {
    refuse("requester leaves the game folder", requesterPath, path);
    return std::nullopt;
  }
  if (!applySegments(path, stack)) {
    refuse("leaves the game folder", requesterPath, path);
    return std::nullopt;
  }
  return joinSegments(stack);
}

// ---------------------------------------------------------------------------------------------
// GameFolder

GameFolder::GameFolder(fs::path root) : root_(std::move(root)) {}

std::optional<fs::path> GameFolder::hostPath(std::string_view gamePath) const {
  auto rel = resolveGamePath("", gamePath);
  if (!rel) return std::nullopt;
  return rel->empty() ? root_ : root_ / *rel;
}

std::optional<std::string> GameFolder::readText(std::string_view gamePath) const {
  auto file = hostPath(gamePath);
  if (!file) return std::nullopt;
  return readWhole<std::string>(*file, gamePath);
}

std::optional<std::vector<std::uint8_t>> GameFolder::readBytes(std::string_view gamePath) const {
  auto file = hostPath(gamePath);
  if (!file) return std::nullopt;
  return readWhole<std::vector<std::uint8_t>>(*file, gamePath);
}

bool GameFolder::exists(std::string_view gamePath) const {
  auto file = hostPath(gamePath);
  if (!file) return false;
  std::error_code ec;
  return fs::is_regular_file(*file, ec);
}

// ---------------------------------------------------------------------------------------------
// SaveFolder

fs::path SaveFolder::defaultPath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return fs::path(xdg) / "vintrel";
  const char* home = std::getenv("HOME");
  std::string homeDir = (home && home[0] == '/') ? home : "";
  if (homeDir.empty()) {
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::vector<char> buf(16384);
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
      homeDir = found->pw_dir;
  }
  if (homeDir.empty()) return {};
  return fs::path(homeDir) / ".local" / "share" / "vintrel";
}

SaveFolder::SaveFolder() : dir_(defaultPath()) {}
SaveFolder::SaveFolder(fs::path dir) : dir_(std::move(dir)) {}

bool SaveFolder::isSafeName(std::string_view name) {
  if (name.empty() || name.size() > 200 || name[0] == '.') return false;
  if (name.find("..") != std::string_view::npos) return false;
  return std::all_of(name.begin(), name.end(), [](char ch) {
    unsigned char c = static_cast<unsigned char>(ch);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '%' || c == '.';
  });
}

void SaveFolder::setBeforeRenameHook(BeforeRenameHook hook) {
  std::lock_guard lock(hookMutex());
  hookSlot() = std::move(hook);
}

bool SaveFolder::writeAtomic(std::string_view name, std::string_view bytes) {
  if (!isSafeName(name)) {
    Trace::warning("Save refused, unsafe record name: " + quoted(name));
    return false;
  }
  auto fail = [&](std::string_view what, int err) {
    std::string line = "Save of " + quoted(name) + " failed (" + std::string(what) + ")";
    if (err) line += ": " + errnoText(err);
    Trace::error(line);
    return false;
  };
  if (dir_.empty()) return fail("no save folder", 0);
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) return fail("cannot create the save folder " + dir_.string(), ec.value());

  fs::path finalPath = dir_ / std::string(name);
  std::string tmpl = (dir_ / ("." + std::string(name) + ".tmp-XXXXXX")).string();
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return fail("cannot create a temporary file", errno);
  auto dropTemp = [&]() { ::unlink(tmpl.c_str()); };

  if (!writeAll(fd, bytes)) {
    int err = errno;
    ::close(fd);
    dropTemp();
    return fail("write", err);
  }
  if (::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    dropTemp();
    return fail("flush", err);
  }
  if (::close(fd) != 0) {
    int err = errno;
    dropTemp();
    return fail("close", err);
  }
  {
    BeforeRenameHook hook;
    {
      std::lock_guard lock(hookMutex());
      hook = hookSlot();
    }
    if (hook && hook(name)) {
      dropTemp();
      return fail("interrupted before rename", 0);
    }
  }
  if (::rename(tmpl.c_str(), finalPath.c_str()) != 0) {
    int err = errno;
    dropTemp();
    return fail("rename", err);
  }
  // The record is in place; flushing the folder makes the new name itself durable.
  int dfd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0 || ::fsync(dfd) != 0)
    Trace::warning("Save of " + quoted(name) + ": could not flush the save folder: " + errnoText(errno));
  if (dfd >= 0) ::close(dfd);
  return true;
}

std::optional<std::string> SaveFolder::read(std::string_view name) const {
  if (!isSafeName(name)) {
    Trace::warning("Read refused, unsafe record name: " + quoted(name));
    return std::nullopt;
  }
  if (dir_.empty()) return std::nullopt;
  return readWhole<std::string>(dir_ / std::string(name), name);
}

bool SaveFolder::remove(std::string_view name) {
  if (!isSafeName(name)) {
    Trace::warning("Delete refused, unsafe record name: " + quoted(name));
    return false;
  }
  if (dir_.empty()) return true;
  fs::path file = dir_ / std::string(name);
  if (::unlink(file.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) return true;
  Trace::error("Delete of " + quoted(name) + " failed: " + errnoText(errno));
  return false;
}

bool SaveFolder::rename(std::string_view from, std::string_view to) {
  if (!isSafeName(from) || !isSafeName(to)) {
    Trace::warning("Rename refused, unsafe record name: " + quoted(isSafeName(from) ? to : from));
    return false;
  }
  if (dir_.empty()) return false;
  fs::path src = dir_ / std::string(from), dst = dir_ / std::string(to);
  if (::rename(src.c_str(), dst.c_str()) != 0) {
    Trace::error("Rename of " + quoted(from) + " to " + quoted(to) + " failed: " + errnoText(errno));
    return false;
  }
  int dfd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool SaveFolder::exists(std::string_view name) const {
  if (!isSafeName(name) || dir_.empty()) return false;
  std::error_code ec;
  return fs::is_regular_file(dir_ / std::string(name), ec);
}

std::vector<std::string> SaveFolder::list() const {
  std::vector<std::string> names;
  if (dir_.empty()) return names;
  std::error_code ec;
  fs::directory_iterator it(dir_, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code fec;
    if (!it->is_regular_file(fec)) continue;
    std::string n = it->path().filename().string();
    if (isSafeName(n)) names.push_back(std::move(n));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vintrel::platform
