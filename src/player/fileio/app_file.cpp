#include "player/fileio/app_file.h"

#include <system_error>

#include "platform/files.h"
#include "platform/trace.h"
#include "player/events/fileio_event.h"
#include "player/fileio/record_codec.h"

namespace vintrel::fileio {

namespace fs = std::filesystem;
using events::FileIOEvent;

namespace {

// The record file written last. A manual save writes its slot and then the auto-save slot with
// the same bytes; the second file is then made a second name of the first one's (already
// flushed) content instead of being written and flushed again. Both names stay independent:
// every later write replaces a name by renaming a new file over it, and deleting one name
// leaves the other.
struct LastWrite {
  fs::path folder;
  std::string name;
  std::shared_ptr<const std::string> bytes;
  // The file as it stood after the write; a file that changed since is not linked to.
  std::uintmax_t size = 0;
  fs::file_time_type modified;
};

bool unchangedSince(const fs::path& file, const LastWrite& last) {
  std::error_code ec1, ec2;
  auto size = fs::file_size(file, ec1);
  auto modified = fs::last_write_time(file, ec2);
  return !ec1 && !ec2 && size == last.size && modified == last.modified;
}

void noteWritten(LastWrite& last, const fs::path& folder, const std::string& name,
                 const std::shared_ptr<const std::string>& bytes) {
  last.folder = folder;
  last.name = name;
  last.bytes = bytes;
  std::error_code ec1, ec2;
  last.size = fs::file_size(folder / name, ec1);
  last.modified = fs::last_write_time(folder / name, ec2);
  if (ec1 || ec2) last = LastWrite{};
}

LastWrite& lastWrite() {
  static LastWrite last;
  return last;
}

// Gives `to` the content of `from` by a hard link renamed over `to`. False (nothing changed)
// when the file system cannot do it.
bool linkRecord(const fs::path& dir, const std::string& from, const std::string& to) {
  static std::uint64_t counter = 0;
  std::error_code ec;
  fs::path tmp = dir / (platform::SaveFolder::temporaryPrefix(to, "link") + std::to_string(++counter));
  fs::create_hard_link(dir / from, tmp, ec);
  if (ec) return false;
  fs::rename(tmp, dir / to, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    return false;
  }
  return true;
}

bool storeRecordFile(platform::SaveFolder& folder, const std::string& name, const std::shared_ptr<const std::string>& bytes) {
  LastWrite& last = lastWrite();
  if (!last.name.empty() && last.name != name && last.folder == folder.path() && last.bytes && *last.bytes == *bytes &&
      unchangedSince(folder.path() / last.name, last) && linkRecord(folder.path(), last.name, name)) {
    last.name = name;
    return true;
  }
  if (!folder.writeAtomic(name, *bytes)) {
    if (last.name == name) last = LastWrite{};
    return false;
  }
  noteWritten(last, folder.path(), name, bytes);
  return true;
}

void forgetRecordFile(const fs::path& folder, const std::string& name) {
  LastWrite& last = lastWrite();
  if (last.name == name && last.folder == folder) last = LastWrite{};
}

}  // namespace

AppFile::AppFile(std::string uri, fs::path folder) : FileIO(std::move(uri)), folder_(std::move(folder)) {}

bool AppFile::checkName(const char* operation) {
  if (!isValidRecordName(uri())) {
    _onError(operation, "the record name may hold only letters, digits, \"_\" and \"-\"");
    return false;
  }
  if (folder_.empty()) {
    _onError(operation, "there is no save folder");
    return false;
  }
  return true;
}

void AppFile::load() {
  if (!checkName(FileIOEvent::LOAD)) return;
  platform::SaveFolder folder(folder_);
  const std::string file = fileName();
  if (!folder.exists(file)) {
    std::error_code ec;
    if (fs::exists(folder_ / file, ec)) return _onError(FileIOEvent::LOAD, "the record is not a regular file");
    setData(utils::makeObject());
    known_.reset();
    _onLoadComplete();
    return;
  }
  std::error_code ec;
  auto size = fs::file_size(folder_ / file, ec);
  if (!ec && size > kMaxRecordFileBytes) return _onError(FileIOEvent::LOAD, "the record file is too large");
  auto bytes = folder.read(file);
  if (!bytes) return _onError(FileIOEvent::LOAD, "the record file cannot be read");
  std::string why;
  auto object = decodeRecord(*bytes, &why);
  if (!object) return _onError(FileIOEvent::LOAD, why);
  setData(std::move(*object));
  known_ = std::make_shared<const std::string>(std::move(*bytes));
  _onLoadComplete();
}

void AppFile::save() {
  if (!checkName(FileIOEvent::SAVE)) return;
  std::string why;
  auto encoded = encodeRecord(data(), &why);
  if (!encoded) return _onError(FileIOEvent::SAVE, why);
  auto bytes = std::make_shared<const std::string>(std::move(*encoded));
  platform::SaveFolder folder(folder_);
  const std::string file = fileName();
  if (known_ && *known_ == *bytes) {
    // Unchanged since this record last read or wrote its file: nothing to write if the file
    // still holds it.
    auto current = folder.read(file);
    if (current && *current == *bytes) {
      _onSaveComplete();
      return;
    }
  }
  if (!storeRecordFile(folder, file, bytes)) return _onError(FileIOEvent::SAVE, "the record file could not be written");
  known_ = std::move(bytes);
  _onSaveComplete();
}

void AppFile::clear() {
  if (!checkName(FileIOEvent::CLEAR)) return;
  platform::SaveFolder folder(folder_);
  const std::string file = fileName();
  forgetRecordFile(folder_, file);
  if (!folder.remove(file)) return _onError(FileIOEvent::CLEAR, "the record file could not be deleted");
  known_.reset();
  _onClearComplete();
}

bool AppFile::setAside() {
  if (!isValidRecordName(uri()) || folder_.empty()) return false;
  const std::string file = fileName();
  forgetRecordFile(folder_, file);
  known_.reset();
  std::error_code ec;
  if (!fs::exists(folder_ / file, ec)) return false;
  auto kept = platform::SaveFolder(folder_).setAside(file, SET_ASIDE_EXTENSION);
  if (!kept) return false;
  platform::Trace::warning("The unreadable record \"" + file + "\" was kept as \"" + *kept + "\"");
  return true;
}

}  // namespace vintrel::fileio
