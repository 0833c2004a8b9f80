#pragma once
// A record kept as one file in the save folder: the record's uri followed by ".txt", holding a
// 16-bit big-endian byte count and the record's JSON text (see record_codec.h). Every operation
// completes, and reports, before it returns. Writes are atomic: the previous file stays whole
// until the new one has been flushed and renamed over it.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "player/fileio/fileio.h"

namespace vintrel::fileio {

class AppFile : public FileIO {
 public:
  static constexpr const char* EXTENSION = ".txt";
  static constexpr const char* SET_ASIDE_EXTENSION = ".bad";

  AppFile(std::string uri, std::filesystem::path folder);

  std::string kind() const override { return FileIOMethod::APP; }
  bool completesAtOnce() const override { return true; }

  // A missing file loads as an empty object; a file that does not hold a byte count and that
  // many bytes of JSON text describing an object is an error and leaves the data as they were.
  void load() override;
  void save() override;
  // Deletes the file when it exists; also reports completion when there was none.
  void clear() override;
  bool setAside() override;

  // The file name of the record ("vintrel-x" gives "vintrel-x.txt").
  std::string fileName() const { return uri() + EXTENSION; }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  bool checkName(const char* operation);

  std::filesystem::path folder_;
  // The bytes this object last read from or wrote to its file: a save of the same bytes over
  // an unchanged file writes nothing.
  std::shared_ptr<const std::string> known_;
};

}  // namespace vintrel::fileio
