/*
 * Loads and saves clone between a record's data and the factory's map, so records made for the
 * same uri share what is stored but not their working data.
 */
#include "player/fileio/memory_store.h"

#include "utils/object_util.h"

namespace vintrel::fileio {

namespace {
class MemoryRecord : public FileIO {
 public:
  MemoryRecord(std::string uri, MemoryFileIOFactory& owner) : FileIO(std::move(uri)), owner_(owner) {}
  void load() override {
    auto it = owner_.records.find(uri());
    setData(it == owner_.records.end() ? utils::makeObject() : utils::ObjectUtil::clone(it->second));
    _onLoadComplete();
  }
  void save() override {
    owner_.records[uri()] = utils::ObjectUtil::clone(data() ? data() : utils::makeObject());
    _onSaveComplete();
  }
  void clear() override {
    owner_.records.erase(uri());
    _onClearComplete();
  }

 private:
  // A plain reference into the factory, which must therefore outlive the records it hands out.
  MemoryFileIOFactory& owner_;
};
}  // namespace

std::shared_ptr<FileIO> MemoryFileIOFactory::getFileIO(const std::string& uri) {
  return std::make_shared<MemoryRecord>(uri, *this);
}

}  // namespace vintrel::fileio
