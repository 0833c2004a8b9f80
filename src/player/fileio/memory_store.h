#pragma once
// Records kept in memory, for the authors' tools, tests and benchmarks: every operation completes
// inside its call, and the stored data are copies that share nothing with the live game state.
#include <map>
#include <memory>
#include <string>

#include "player/fileio/fileio.h"
#include "utils/value.h"

namespace vintrel::fileio {

class MemoryFileIOFactory : public FileIOFactory {
 public:
  std::shared_ptr<FileIO> getFileIO(const std::string& uri) override;
  // Record name to stored data.
  std::map<std::string, utils::ObjectPtr> records;
};

}  // namespace vintrel::fileio
