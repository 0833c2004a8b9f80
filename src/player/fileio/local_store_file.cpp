/*
 * Moves a record between its data and one JSON file. open() parses the file into store_ and clones
 * the "cache" object into the data; save() goes the other way through a copy of store_. load(),
 * save() and clear() first pass checkName() and then end in one completion or error notice, while
 * setAside() only returns its result. Once open() has succeeded, load() no longer touches the
 * file.
 */
#include "player/fileio/local_store_file.h"

#include <system_error>

#include "platform/files.h"
#include "platform/json.h"
#include "platform/trace.h"
#include "player/events/fileio_event.h"
#include "player/fileio/record_codec.h"
#include "utils/object_util.h"

namespace vintrel::fileio {

namespace fs = std::filesystem;
using events::FileIOEvent;

LocalStoreFile::LocalStoreFile(std::string uri, fs::path folder)
    : FileIO(std::move(uri)), folder_(std::move(folder)), store_(utils::makeObject()) {
  load();
}

bool LocalStoreFile::checkName(const char* operation) {
  if (!isValidRecordName(uri())) {
    _onError(operation, "the store name may hold only letters, digits, \"_\" and \"-\"");
    return false;
  }
  if (folder_.empty()) {
    _onError(operation, "there is no save folder");
    return false;
  }
  return true;
}

// Sets opened_ only on success, so after a failure the next load() tries the file again; until
// then store_ and the data stay as they were.
bool LocalStoreFile::open() {
  platform::SaveFolder folder(folder_);
  const std::string file = fileName();
  auto fail = [&](const char* why) {
    openError_ = why;
    return false;
  };
  if (!folder.exists(file)) {
    std::error_code ec;
    if (fs::exists(folder_ / file, ec)) return fail("the store is not a regular file");
    store_ = utils::makeObject();
    setData(utils::makeObject());
    opened_ = true;
    return true;
  }
  std::error_code ec;
  auto size = fs::file_size(folder_ / file, ec);
  // When the size cannot be had, this check is skipped and the read below decides.
  if (!ec && size > kMaxRecordFileBytes) return fail("the store file is too large");
  auto text = folder.read(file);
  if (!text) return fail("the store file cannot be read");
  std::string why;
  auto store = parseRecordJson(*text, &why);
  if (!store) {
    openError_ = why;
    return false;
  }
  // A missing or null "cache" gives an empty record; any other non-object fails the whole open.
  const utils::Value* cache = (*store)->find(CACHE_KEY);
  if (cache && !cache->isNull() && !cache->isObject()) return fail("the store's \"cache\" is not an object");
  // The store keeps what it read; the record works on its own copy.
  setData(cache && cache->isObject() ? utils::ObjectUtil::clone(cache->asObject()) : utils::makeObject());
  store_ = std::move(*store);
  opened_ = true;
  return true;
}

void LocalStoreFile::load() {
  if (!checkName(FileIOEvent::LOAD)) return;
  if (!opened_ && !open()) return _onError(FileIOEvent::LOAD, openError_);
  _onLoadComplete();
}

void LocalStoreFile::save() {
  if (!checkName(FileIOEvent::SAVE)) return;
  if (!data()) return _onError(FileIOEvent::SAVE, "the record holds no data");
  // Working on a clone keeps the store's other keys in the file and leaves store_ unchanged if a
  // later step fails.
  auto store = utils::ObjectUtil::clone(store_);
  store->set(CACHE_KEY, utils::Value(utils::ObjectUtil::clone(data())));
  auto text = recordJsonText(store);
  if (!text) return _onError(FileIOEvent::SAVE, "the data cannot be written as JSON text");
  // The same limit as in open(), so a file written here is not refused for its size later.
  if (text->size() > kMaxRecordFileBytes) return _onError(FileIOEvent::SAVE, tooLargeToStore(text->size()));
  platform::SaveFolder folder(folder_);
  if (!folder.writeAtomic(fileName(), *text)) return _onError(FileIOEvent::SAVE, "the store file could not be written");
  store_ = std::move(store);
  _onSaveComplete();
}

// opened_ stays as it is: after a successful open, a later load() reports completion with the data
// still in memory.
void LocalStoreFile::clear() {
  if (!checkName(FileIOEvent::CLEAR)) return;
  platform::SaveFolder folder(folder_);
  if (!folder.remove(fileName())) return _onError(FileIOEvent::CLEAR, "the store file could not be deleted");
  store_ = utils::makeObject();
  _onClearComplete();
}

// After a failed open, opened_ is still false, so the next load() finds the name free and starts
// an empty record.
bool LocalStoreFile::setAside() {
  if (!isValidRecordName(uri()) || folder_.empty()) return false;
  const std::string file = fileName();
  std::error_code ec;
  if (!fs::exists(folder_ / file, ec)) return false;
  auto kept = platform::SaveFolder(folder_).setAside(file, SET_ASIDE_EXTENSION);
  if (!kept) return false;
  platform::Trace::warning("The unreadable store \"" + file + "\" was kept as \"" + *kept + "\"");
  store_ = utils::makeObject();
  return true;
}

}  // namespace vintrel::fileio
