#pragma once
// A record kept in a local key-value store of its own name: one JSON file in the save folder
// (the record's uri followed by ".json") holding an object whose key "cache" holds a copy of
// the record's data. The store is read once, when the record is made; later loads report what
// was read then. Every operation completes, and reports, before it returns; a save reports
// completion only once the file has been written.
#include <filesystem>
#include <string>

#include "player/fileio/fileio.h"

namespace vintrel::fileio {

class LocalStoreFile : public FileIO {
 public:
  static constexpr const char* EXTENSION = ".json";
  static constexpr const char* CACHE_KEY = "cache";
  static constexpr const char* SET_ASIDE_EXTENSION = ".bad";

  // Opens the store and loads at once (the notice of that first load reaches no one).
  LocalStoreFile(std::string uri, std::filesystem::path folder);

  std::string kind() const override { return FileIOMethod::LOCAL_STORE; }
  bool completesAtOnce() const override { return true; }

  void load() override;
  void save() override;
  // Erases the whole store, its content and its file; the data in memory stay.
  void clear() override;
  bool setAside() override;

  std::string fileName() const { return uri() + EXTENSION; }

 private:
  bool checkName(const char* operation);
  // Reads the store; false (and `openError_`) when it cannot be read.
  bool open();

  std::filesystem::path folder_;
  bool opened_ = false;
  std::string openError_;
  utils::ObjectPtr store_;
};

}  // namespace vintrel::fileio
