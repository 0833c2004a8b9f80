#include "player/media/bulk_loader.h"

namespace vintrel::media {

// The frame loop may be gone by the time a loader is (a service dropped at exit): the
// destructor leaves the hook alone, and a hook whose loader is gone removes itself.
BulkLoader::~BulkLoader() = default;

void BulkLoader::add(std::string url) {
  if (_started) return;
  Item item;
  item.url = std::move(url);
  _items.push_back(std::move(item));
}

std::vector<std::string> BulkLoader::failedUrls() const {
  std::vector<std::string> out;
  for (const auto& i : _items)
    if (i.failed) out.push_back(i.url);
  return out;
}

void BulkLoader::start(platform::FrameLoop* loop) {
  if (_started) return;
  _started = true;
  for (auto& i : _items) {
    i.bytesTotal = _size ? _size(i.url) : 0;
    _total += i.bytesTotal;
  }
  if (loop) {
    _loop = loop;
    std::weak_ptr<BulkLoader> weak = shared_from_this();
    auto id = std::make_shared<platform::HookId>(0);
    _hook = loop->addHook(platform::TickPhase::Replies, [weak, id, loop] {
      if (auto self = weak.lock()) self->step();
      else if (*id) loop->removeHook(*id);
    });
    *id = _hook;
    return;
  }
  auto self = shared_from_this();
  while (!_stopped && !step()) {
  }
}

void BulkLoader::stop() {
  _stopped = true;
  if (_hook && _loop) _loop->removeHook(_hook);
  _hook = 0;
  _loop = nullptr;
}

bool BulkLoader::step() {
  if (_stopped || _complete) return true;
  auto self = shared_from_this();  // a handler may drop the last other owner
  if (_next < _items.size()) {
    std::size_t index = _next++;
    Item& item = _items[index];
    std::string error;
    std::optional<std::string> bytes;
    if (_read) bytes = _read(item.url, &error);
    else error = "nothing reads files";
    if (bytes) {
      // The size given at the start may be stale; what was read counts.
      _total = _total - item.bytesTotal + bytes->size();
      item.bytesTotal = bytes->size();
      _loaded += bytes->size();
    } else {
      item.failed = true;
      item.error = error.empty() ? "cannot be read" : error;
    }
    if (onItem) onItem(index, bytes);
    if (_stopped) return true;
    if (onProgress) onProgress(_loaded, _total);
    if (_stopped) return true;
    if (_next < _items.size()) return false;
  }
  _complete = true;
  if (_hook && _loop) _loop->removeHook(_hook);
  _hook = 0;
  if (onComplete) onComplete();
  return true;
}

}  // namespace vintrel::media
