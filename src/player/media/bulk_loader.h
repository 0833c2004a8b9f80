#pragma once
// A bulk loader: fetches a list of files, one per frame on the frame loop (in its replies phase,
// beside web replies and sound end notices), reporting each file, the progress in bytes, and the
// completion of the whole list. A file that cannot be read is reported and counted as failed;
// the list completes all the same.
//
// Without a frame loop every file is fetched inside start(), which then also reports the
// completion (tools and tests that do not run frames).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/frame_loop.h"

namespace vintrel::media {

class BulkLoader : public std::enable_shared_from_this<BulkLoader> {
 public:
  // Reads a whole file; nullopt (with the reason in *error) when it cannot be read.
  using Reader = std::function<std::optional<std::string>(const std::string& url, std::string* error)>;
  // The file's size in bytes, 0 when unknown.
  using Sizer = std::function<std::uint64_t(const std::string& url)>;

  static std::shared_ptr<BulkLoader> create(std::string name, Reader read, Sizer size = {}) {
    return std::shared_ptr<BulkLoader>(new BulkLoader(std::move(name), std::move(read), std::move(size)));
  }
  ~BulkLoader();

  const std::string& name() const { return _name; }
  void add(std::string url);
  std::size_t size() const { return _items.size(); }

  // Called for each file in list order: its index and bytes (nullopt when it failed).
  std::function<void(std::size_t index, std::optional<std::string>& bytes)> onItem;
  std::function<void(std::uint64_t bytesLoaded, std::uint64_t bytesTotal)> onProgress;
  std::function<void()> onComplete;

  // Starts fetching (once). With a loop the first file comes in the next replies phase.
  void start(platform::FrameLoop* loop);
  // No further handler is called; the frame hook is removed.
  void stop();
  bool running() const { return _hook != 0; }
  bool complete() const { return _complete; }

  // The files that could not be read, in list order, and why.
  std::vector<std::string> failedUrls() const;
  const std::string& errorOf(std::size_t index) const { return _items[index].error; }

 private:
  BulkLoader(std::string name, Reader read, Sizer size)
      : _name(std::move(name)), _read(std::move(read)), _size(std::move(size)) {}
  // Fetches the next file; true when the list is done.
  bool step();

  struct Item {
    std::string url;
    std::uint64_t bytesTotal = 0;
    bool failed = false;
    std::string error;
  };
  std::string _name;
  Reader _read;
  Sizer _size;
  std::vector<Item> _items;
  std::size_t _next = 0;
  std::uint64_t _loaded = 0, _total = 0;
  platform::FrameLoop* _loop = nullptr;
  platform::HookId _hook = 0;
  bool _started = false, _stopped = false, _complete = false;
};

}  // namespace vintrel::media
