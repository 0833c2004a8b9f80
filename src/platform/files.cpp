#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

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

// Reads everything from an open regular file, at most `maxBytes` (0: no cap); `size` is what
// fstat reported, so the buffer is reserved once.
template <typename Buffer>
bool readOpen(int fd, std::uint64_t size, std::uint64_t maxBytes, Buffer& out, FileReadError& error) {
  out.reserve(static_cast<std::size_t>(size));
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = {FileReadError::Unreadable, errnoText(errno)};
      return false;
    }
    if (n == 0) return true;
    // A file that grows while it is read is held to the cap too.
    if (maxBytes && out.size() + static_cast<std::size_t>(n) > maxBytes) {
      error = {FileReadError::TooLarge, "larger than " + std::to_string(maxBytes) + " bytes"};
      return false;
    }
    out.insert(out.end(), chunk, chunk + n);
  }
}

// Opens without blocking: a FIFO or a device file never stalls the open, and is then refused
// for not being a regular file before anything is read.
int openNonBlocking(const char* path, bool followFinalLink) {
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  if (!followFinalLink) flags |= O_NOFOLLOW;
  return ::open(path, flags);
}

template <typename Buffer>
std::optional<Buffer> readFd(int fd, std::uint64_t maxBytes, FileReadError& error) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = {FileReadError::Unreadable, errnoText(errno)};
    ::close(fd);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    error = {FileReadError::NotRegular, S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file"};
    ::close(fd);
    return std::nullopt;
  }
  if (maxBytes && static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    error = {FileReadError::TooLarge, "larger than " + std::to_string(maxBytes) + " bytes"};
    ::close(fd);
    return std::nullopt;
  }
  Buffer out;
  bool ok = readOpen(fd, static_cast<std::uint64_t>(st.st_size), maxBytes, out, error);
  ::close(fd);
  if (!ok) return std::nullopt;
  return out;
}

template <typename Buffer>
std::optional<Buffer> readHostFile(const fs::path& file, std::uint64_t maxBytes, FileReadError& error) {
  int fd = openNonBlocking(file.c_str(), true);
  if (fd < 0) {
    int err = errno;
    if (err == ENOENT || err == ENOTDIR) error = {FileReadError::Missing, "no such file"};
    else error = {FileReadError::Unreadable, errnoText(err)};
    return std::nullopt;
  }
  return readFd<Buffer>(fd, maxBytes, error);
}

// The canonical form of the folder, or the folder as given when it cannot be resolved.
fs::path canonicalOr(const fs::path& dir) {
  std::error_code ec;
  fs::path c = fs::canonical(dir, ec);
  return ec ? dir : c;
}

bool isInside(const fs::path& inner, const fs::path& folder) {
  auto f = folder.begin(), i = inner.begin();
  for (; f != folder.end(); ++f, ++i)
    if (i == inner.end() || *i != *f) return false;
  return true;
}

// Reads a game file: a final symbolic link is followed only when its target stays inside the
// game folder. Missing files are quiet; every other failure writes one trace line.
template <typename Buffer>
std::optional<Buffer> readGameFile(const fs::path& root, const fs::path& file, std::string_view shownName) {
  FileReadError error;
  int fd = openNonBlocking(file.c_str(), false);
  if (fd < 0 && errno == ELOOP) {
    std::error_code ec;
    fs::path target = fs::canonical(file, ec);
    if (ec || !isInside(target, canonicalOr(root))) {
      Trace::warning("Cannot read " + quoted(shownName) + ": a link to a place outside the game folder");
      return std::nullopt;
    }
    fd = openNonBlocking(target.c_str(), false);
  }
  if (fd < 0) {
    if (errno != ENOENT && errno != ENOTDIR) Trace::warning("Cannot read " + quoted(shownName) + ": " + errnoText(errno));
    return std::nullopt;
  }
  auto out = readFd<Buffer>(fd, 0, error);
  if (!out) Trace::warning("Cannot read " + quoted(shownName) + ": " + error.text);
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

// Flushes save folders on a thread of its own once a record has been renamed into place, so that
// a save does not wait on the disk twice: the record's content is on disk before its rename, and
// the folder's flush that makes the new name durable follows a moment later. Records written
// together (a slot and the auto-save after it) share one flush of their folder: the thread
// gathers requests for kGather before it flushes. It touches nothing but the folder's file
// descriptor; what fails is reported on the game's thread, at the next save or wait. A folder
// that is gone by then has nothing left to flush.
class FolderFlusher {
 public:
  static FolderFlusher& get() {
    static FolderFlusher f;
    return f;
  }
  ~FolderFlusher() {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    work_.notify_all();
    if (worker_.joinable()) worker_.join();  // what is queued is flushed first
  }

  void request(const fs::path& dir) {
    std::lock_guard lock(m_);
    if (std::find(queue_.begin(), queue_.end(), dir.string()) == queue_.end()) queue_.push_back(dir.string());
    if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    work_.notify_one();
  }

  // Until every flush asked for so far is done.
  void wait() {
    std::unique_lock lock(m_);
    hurry_ = true;
    work_.notify_all();
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
    hurry_ = false;
  }

  // Trace lines for the flushes that failed since the last call.
  void report() {
    std::vector<std::pair<std::string, int>> failed;
    {
      std::lock_guard lock(m_);
      failed.swap(failures_);
    }
    for (const auto& [dir, err] : failed)
      Trace::warning("Could not flush the save folder " + quoted(std::string_view(dir)) + ": " + errnoText(err));
  }

 private:
  void run() {
    std::unique_lock lock(m_);
    for (;;) {
      work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, with nothing left
      work_.wait_for(lock, kGather, [this] { return stop_ || hurry_; });
      std::deque<std::string> dirs;
      dirs.swap(queue_);
      busy_ = true;
      lock.unlock();
      std::vector<std::pair<std::string, int>> failed;
      for (std::string& dir : dirs) {
        int err = 0;
        int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd < 0) err = errno == ENOENT ? 0 : errno;
        else if (::fsync(dfd) != 0) err = errno;
        if (dfd >= 0) ::close(dfd);
        if (err) failed.emplace_back(std::move(dir), err);
      }
      lock.lock();
      busy_ = false;
      for (auto& f : failed) failures_.push_back(std::move(f));
      if (queue_.empty()) idle_.notify_all();
    }
  }

  static constexpr std::chrono::milliseconds kGather{3};

  std::mutex m_;
  std::condition_variable work_, idle_;
  std::deque<std::string> queue_;
  std::vector<std::pair<std::string, int>> failures_;  // folder, errno
  bool busy_ = false, stop_ = false, hurry_ = false;
  std::thread worker_;
};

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

bool replaceFile(const fs::path& target, std::string_view bytes) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  fs::path tmp = target;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) return false;
  }
  fs::rename(tmp, target, ec);
  return !ec;
}

std::optional<std::string> readRegularFile(const fs::path& file, std::uint64_t maxBytes, FileReadError* error) {
  FileReadError e;
  auto out = readHostFile<std::string>(file, maxBytes, e);
  if (error) *error = std::move(e);
  return out;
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
  return readGameFile<std::string>(root_, *file, gamePath);
}

std::optional<std::vector<std::uint8_t>> GameFolder::readBytes(std::string_view gamePath) const {
  auto file = hostPath(gamePath);
  if (!file) return std::nullopt;
  return readGameFile<std::vector<std::uint8_t>>(root_, *file, gamePath);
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
  FolderFlusher::get().report();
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
  std::string tmpl = (dir_ / (temporaryPrefix(name, "tmp") + "XXXXXX")).string();
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return fail("cannot create a temporary file", errno);
  // Held until the file is renamed or dropped, so that no clean-up takes it for a leftover.
  ::flock(fd, LOCK_EX | LOCK_NB);
  auto dropTemp = [&]() {
    ::unlink(tmpl.c_str());
    ::close(fd);
  };

  if (!writeAll(fd, bytes)) {
    int err = errno;
    dropTemp();
    return fail("write", err);
  }
  if (::fsync(fd) != 0) {
    int err = errno;
    dropTemp();
    return fail("flush", err);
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
  // The content was flushed before the rename; closing only lets the lock go.
  ::close(fd);
  // The record is in place; flushing the folder makes the new name itself durable.
  FolderFlusher::get().request(dir_);
  return true;
}

void SaveFolder::waitForFlushes() {
  FolderFlusher::get().wait();
  FolderFlusher::get().report();
}

std::optional<std::string> SaveFolder::read(std::string_view name) const {
  if (!isSafeName(name)) {
    Trace::warning("Read refused, unsafe record name: " + quoted(name));
    return std::nullopt;
  }
  if (dir_.empty()) return std::nullopt;
  FileReadError error;
  auto bytes = readHostFile<std::string>(dir_ / std::string(name), 0, error);
  if (!bytes && error.kind != FileReadError::Missing) Trace::warning("Cannot read " + quoted(name) + ": " + error.text);
  return bytes;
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

std::optional<std::string> SaveFolder::setAside(std::string_view name, std::string_view extension) {
  if (!isSafeName(name) || dir_.empty()) return std::nullopt;
  fs::path src = dir_ / std::string(name);
  constexpr int kMaxSetAside = 10000;
  for (int n = 1; n <= kMaxSetAside; ++n) {
    std::string to = std::string(name) + (n == 1 ? "" : "." + std::to_string(n)) + std::string(extension);
    if (!isSafeName(to)) break;
    fs::path dst = dir_ / to;
    // Never over an earlier record: the new name must not exist yet.
    int rc = ::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // A file system without that rename: a second name, then the first one dropped.
      rc = ::link(src.c_str(), dst.c_str());
      if (rc == 0) ::unlink(src.c_str());
    }
    if (rc == 0) {
      int dfd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
      }
      return to;
    }
    if (errno == EEXIST) continue;
    Trace::error("The record " + quoted(name) + " could not be set aside: " + errnoText(errno));
    return std::nullopt;
  }
  Trace::error("The record " + quoted(name) + " could not be set aside: every name for it is taken");
  return std::nullopt;
}

std::string SaveFolder::temporaryPrefix(std::string_view name, std::string_view kind) {
  return "." + std::string(name) + "." + std::string(kind) + "-" + std::to_string(::getpid()) + "-";
}

namespace {

// For a temporary file name of ours, whether it is one and the id of the process that wrote it
// (0 for names of earlier versions, which carried none).
bool parseTemporaryName(std::string_view file, long& owner) {
  owner = 0;
  if (file.size() < 2 || file[0] != '.') return false;
  for (std::string_view kind : {".tmp-", ".link-"}) {
    std::size_t at = file.rfind(kind);
    if (at == std::string_view::npos || at < 2) continue;
    if (!SaveFolder::isSafeName(file.substr(1, at - 1))) continue;
    std::string_view rest = file.substr(at + kind.size());
    if (rest.empty()) continue;
    std::size_t dash = rest.find('-');
    if (dash != std::string_view::npos && dash > 0 && dash <= 10 &&
        std::all_of(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(dash),
                    [](char c) { return c >= '0' && c <= '9'; }))
      owner = std::stol(std::string(rest.substr(0, dash)));
    return true;
  }
  return false;
}

bool processRuns(long pid) {
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

int SaveFolder::removeStaleTemporaries() {
  if (dir_.empty()) return 0;
  int removed = 0;
  std::error_code ec;
  fs::directory_iterator it(dir_, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    long owner = 0;
    if (!parseTemporaryName(file, owner) || processRuns(owner)) continue;
    const fs::path path = it->path();
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    struct stat st {};
    // A file some process holds locked is still being written.
    bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (stale && ::unlink(path.c_str()) == 0) {
      ++removed;
      Trace::debug("Removed " + quoted(std::string_view(file)) + ", left behind by an interrupted save");
    }
    ::close(fd);
  }
  return removed;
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
