/*
 * Fetches asset files in named batches and answers lookups from what they held. load() turns a
 * list into a Load record, marks its keys pending and gives the addresses to a BulkLoader, whose
 * callbacks pass the bytes to _onFileRead and end in _onLoadComplete, which moves the opened files
 * into _libraries or _rootClips. _pending ties overlapping loads together: a key in it is waited
 * for rather than fetched twice, so it must leave the set on failure as well as on success.
 * Folder, loop and reader are looked up when needed, so they have to be wired before load().
 */
#include "player/media/game_library.h"

#include <filesystem>

#include "platform/display.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "platform/trace.h"
#include "player/events/library_event.h"
#include "player/media/bulk_loader.h"
#include "player/media/loader_events.h"
#include "player/system/system_params.h"

namespace vintrel::media {

using platform::Trace;

// One load on its way. keys, urls, opened and failed run in parallel: the index BulkLoader reports
// picks the same file in all four.
struct GameLibrary::Load {
  std::string name;
  std::vector<std::string> keys;  // the files this load fetches, in list order
  std::vector<std::string> urls;  // their request addresses
  // Results wait here until the last file is in, so lookups see none of a load's files before the
  // whole load is done.
  std::vector<OpenedLibrary> opened;
  std::vector<bool> failed;
  std::vector<std::string> waitFor;  // files that other loads are fetching
  std::shared_ptr<BulkLoader> bulk;
  // True once this load's own files are dealt with; keys in waitFor can still hold its completion
  // back.
  bool filesDone = false;
};

namespace {

std::shared_ptr<GameLibrary>& instanceSlot() {
  static std::shared_ptr<GameLibrary> slot;
  return slot;
}

// The length test comes first because size() - 4 would wrap for a shorter string and make substr
// throw. Case counts: "UI.ALB" is refused.
bool endsWithAlb(std::string_view s) { return s.size() >= 4 && s.substr(s.size() - 4) == ".alb"; }

// Drops spaces wherever they stand, inside names too. Tabs and line breaks stay, so an entry
// followed by one fails the ".alb" test.
std::string withoutBlanks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

std::string join(const std::vector<std::string>& parts, const char* sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

}  // namespace

GameLibrary::GameLibrary(Enforcer) : _space(SymbolSpace::create()) {}

GameLibrary::~GameLibrary() = default;

std::shared_ptr<GameLibrary> GameLibrary::getInstance() {
  auto& slot = instanceSlot();
  // std::make_shared needs a public constructor, which is why the access limit sits in the
  // Enforcer argument.
  if (!slot) slot = std::make_shared<GameLibrary>(Enforcer{});
  return slot;
}

// Lets go of the slot's reference alone: other holders keep the old object, while the next
// getInstance() makes a new one with empty caches.
void GameLibrary::resetInstance() { instanceSlot().reset(); }

void GameLibrary::releaseInstance(const core::IGameLibrary* library) {
  auto& slot = instanceSlot();
  // The comparison keeps a late call for an old instance from dropping its successor.
  if (slot && slot.get() == library) slot.reset();
}

std::string GameLibrary::baseURL() { return system::SystemParams::mediaBaseURL; }
// Affects later loads; a load already started has resolved its addresses.
void GameLibrary::setBaseURL(std::string base) { system::SystemParams::mediaBaseURL = std::move(base); }

// Folder and loop are kept as plain pointers without ownership, so both must outlive their use
// here.
void GameLibrary::setGameFolder(const platform::GameFolder* folder) { _folder = folder; }
void GameLibrary::setFrameLoop(platform::FrameLoop* loop) { _loop = loop; }
void GameLibrary::setEventRoot(std::function<platform::EventDispatcher*()> root) { _rootProvider = std::move(root); }
void GameLibrary::setReader(Reader reader) { _reader = std::move(reader); }

platform::EventDispatcher* GameLibrary::_eventRoot() const {
  if (_rootProvider) return _rootProvider();
  return root();
}

const platform::GameFolder* GameLibrary::_gameFolder() const {
  if (_folder) return _folder;
  if (auto* rt = platform::Runtime::current()) return &rt->gameFolder();
  return nullptr;
}

platform::FrameLoop* GameLibrary::_frameLoop() const {
  if (_loop) return _loop;
  if (auto* rt = platform::Runtime::current()) return &rt->loop();
  return nullptr;
}

std::optional<std::string> GameLibrary::_read(const std::string& path, std::string* error) const {
  // A reader replaces the folder completely; the folder is not tried when the reader fails.
  if (_reader) return _reader(path, error);
  const platform::GameFolder* folder = _gameFolder();
  if (!folder) {
    if (error) *error = "no game folder";
    return std::nullopt;
  }
  auto bytes = folder->readText(path);
  if (!bytes && error) *error = folder->exists(path) ? "cannot be read" : "not found";
  return bytes;
}

std::uint64_t GameLibrary::_sizeOf(const std::string& path) const {
  const platform::GameFolder* folder = _gameFolder();
  // Zero stands for an unknown size: with a reader in place, a file on disk need not match the
  // bytes delivered.
  if (_reader || !folder) return 0;
  auto host = folder->hostPath(path);
  if (!host) return 0;
  // The error_code form keeps file_size from throwing, so a failure ends as 0 too.
  std::error_code ec;
  auto size = std::filesystem::file_size(*host, ec);
  return ec ? 0 : static_cast<std::uint64_t>(size);
}

void GameLibrary::_traceMiss(const char* op, const std::string& what) {
  Trace::warning(std::string("[LibraryManager] ") + op + "(), \"" + what + "\" could not be acquired.");
}

// --- lists and addresses

std::vector<std::string> GameLibrary::parseList(std::string_view csv, ListPurpose purpose) const {
  std::string text = withoutBlanks(csv);
  std::vector<std::string> kept;
  size_t start = 0;
  // "a.alb,b.txt,a.alb" has 17 characters: entries start at 0, 6 and 12, the second lacks the
  // suffix, the third is a duplicate, and start then becomes 18 and ends the loop. An empty text
  // gives one empty entry, which the suffix test drops.
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string entry = text.substr(start, end - start);
    if (endsWithAlb(entry) && std::find(kept.begin(), kept.end(), entry) == kept.end()) kept.push_back(entry);
    start = end + 1;
  }
  std::vector<std::string> out;
  for (auto& e : kept) {
    switch (purpose) {
      case ListPurpose::Load:
        if (_loaded.count(e) || _pending.count(e)) continue;
        break;
      case ListPurpose::Unload:
        // Tests _libraries, not _loaded, so a loaded movie file does not appear in an unload list.
        if (!_libraries.count(e) && !_pending.count(e)) continue;
        break;
      case ListPurpose::Test:
        break;
    }
    out.push_back(std::move(e));
  }
  return out;
}

bool GameLibrary::splitAddress(std::string_view address, std::string& key, std::string& symbol) {
  std::string text = withoutBlanks(address);
  size_t colon = text.find(':');
  // Refuses "a" and "a:b:c" and leaves both outputs untouched. Empty parts pass: ":" yields an
  // empty key and an empty symbol.
  if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) return false;
  key = text.substr(0, colon);
  symbol = text.substr(colon + 1);
  return true;
}

// --- loading

std::string GameLibrary::getUniqueLoaderName() { return "load" + std::to_string(++_loadCounter); }

// Listeners for loadName must be added before this call, since completion can be sent before it
// returns.
void GameLibrary::load(const std::string& loadName, const std::string& csv) {
  auto load = std::make_shared<Load>();
  load->name = loadName;
  std::string base = baseURL();
  // The base is a folder of the game; a leading "/" stands for the game folder itself.
  while (!base.empty() && base.front() == '/') base.erase(0, 1);
  // The Load purpose would silently drop pending keys; Test keeps them, so that they can be put in
  // waitFor.
  for (auto& key : parseList(csv, ListPurpose::Test)) {
    if (_loaded.count(key)) continue;
    if (_pending.count(key)) {
      load->waitFor.push_back(key);
      continue;
    }
    // The base goes into the request address alone. With base "media/" the key "lib/ui.alb" is
    // requested as "media/lib/ui.alb" but cached, and later looked up, as "lib/ui.alb".
    auto url = platform::resolveGamePath("", base + key);
    if (!url || url->empty()) {
      Trace::warning("[LibraryManager] load(), \"" + key + "\" lies outside the game folder and is left out.");
      continue;
    }
    load->keys.push_back(key);
    load->urls.push_back(*url);
  }
  if (load->keys.empty() && load->waitFor.empty()) {
    _sendComplete(loadName);
    return;
  }
  // Keys and load must be registered before _startLoad: without a frame loop the files are fetched
  // inside it, and _onLoadComplete then expects to find both.
  for (const auto& k : load->keys) _pending.insert(k);
  _loads.push_back(load);
  // Such a load gets its completion from the _completeReadyLoads call of whichever load clears the
  // last key it waits for.
  if (load->keys.empty()) {
    load->filesDone = true;  // it only waits for files on their way in other loads
    return;
  }
  _startLoad(load);
}

void GameLibrary::_startLoad(const std::shared_ptr<Load>& load) {
  // Sized up front because _onFileRead writes straight to the slot of the index it is given.
  load->opened.resize(load->keys.size());
  load->failed.assign(load->keys.size(), false);
  auto bulk = BulkLoader::create(
      load->name, [this](const std::string& url, std::string* error) { return _read(url, error); },
      [this](const std::string& url) { return _sizeOf(url); });
  for (const auto& url : load->urls) bulk->add(url);
  // The load owns the bulk loader and the loader owns these callbacks; a shared pointer in them
  // would close a cycle and keep both alive.
  std::weak_ptr<Load> weak = load;
  bulk->onItem = [this, weak](std::size_t index, std::optional<std::string>& bytes) {
    if (auto l = weak.lock()) _onFileRead(*l, index, bytes);
  };
  bulk->onProgress = [this](std::uint64_t loaded, std::uint64_t total) {
    if (auto* target = _eventRoot()) {
      ProgressEvent e(loaded, total);
      target->dispatchEvent(e);
    }
  };
  bulk->onComplete = [this, weak] {
    if (auto l = weak.lock()) _onLoadComplete(l);
  };
  // Stored before start(), because _onLoadComplete may run inside start() and releases it through
  // the load. The callbacks must be in place by then for the same reason.
  load->bulk = bulk;
  bulk->start(_frameLoop());
}

void GameLibrary::_onFileRead(Load& load, std::size_t index, std::optional<std::string>& bytes) {
  if (index >= load.keys.size()) return;
  if (!bytes) {
    load.failed[index] = true;
    return;
  }
  load.opened[index] = openLibrary(std::move(*bytes), load.keys[index], _space, LibraryReading::OnDemand);
  // An unreadable file and one that cannot be opened set the same flag, so both end up in the one
  // error list of _onLoadComplete; the reason for a failed opening is traced here.
  if (!load.opened[index].ok) {
    load.failed[index] = true;
    Trace::warning("[Library] " + load.keys[index] + ": " + load.opened[index].error + ".");
  }
}

void GameLibrary::_onLoadComplete(const std::shared_ptr<Load>& load) {
  // A completion handler may throw the service away; it lives until this call is over.
  auto keep = weak_from_this().lock();
  std::vector<std::string> failedUrls;
  for (size_t i = 0; i < load->keys.size(); ++i)
    if (load->failed[i]) failedUrls.push_back(load->urls[i]);
  // The failed keys are still pending while this event is sent. A listener that calls load() for
  // one of them joins the wait instead of fetching it again; a retry has to come after the keys
  // are cleared below.
  if (!failedUrls.empty()) {
    std::string list = join(failedUrls, ", ");
    if (auto* target = _eventRoot()) {
      IOErrorEvent e("Library load error. " + list);
      target->dispatchEvent(e);
    }
    Trace::error("[LibraryManager] Load error. " + list);
  }
  for (size_t i = 0; i < load->keys.size(); ++i) {
    const std::string& key = load->keys[i];
    if (!load->failed[i]) {
      auto& opened = load->opened[i];
      if (opened.library) {
        _libraries[key] = opened.library;
        _loaded[key] = Cache::Library;
      } else if (opened.movie || opened.movieClass) {
        _rootClips[key] = RootClip{opened.movieClass, opened.movie};
        _loaded[key] = Cache::RootClip;
      } else {
        Trace::warning("[LibraryManager] _onLoadComplete: unknown library format encountered.");
      }
    }
    // Runs for failed and unrecognised files too; a key left behind would block each load that
    // waits for it.
    _pending.erase(key);
  }
  if (load->bulk) load->bulk->stop();
  load->bulk.reset();
  load->opened.clear();
  // Set before the call below, which passes over loads whose own files are not done.
  load->filesDone = true;
  _completeReadyLoads();
}

// Say load A fetches x and load B waits for x: once x leaves _pending, A is reported, then B, in
// the order they were started. The wait is tied to the key, not to A, so if A's listener starts a
// failed x again, B goes on waiting.
void GameLibrary::_completeReadyLoads() {
  for (;;) {
    auto it = std::find_if(_loads.begin(), _loads.end(), [&](const std::shared_ptr<Load>& l) {
      if (!l->filesDone) return false;
      return std::none_of(l->waitFor.begin(), l->waitFor.end(), [&](const std::string& k) { return _pending.count(k) > 0; });
    });
    if (it == _loads.end()) return;
    // Name copied and load erased before sending, because listeners may call load() or re-enter
    // this method. Each round therefore searches from the start instead of keeping an iterator
    // into a changed vector.
    std::string name = (*it)->name;
    _loads.erase(it);
    _sendComplete(name);
  }
}

void GameLibrary::_sendComplete(const std::string& loadName) {
  events::LibraryEvent e(loadEventType(loadName, events::LibraryEvent::COMPLETE), loadName, 1.0);
  dispatchEvent(e);
}

void GameLibrary::purgeAndLoad(const std::string& loadName, const std::string& csv) {
  // A wanted key that is already cached is kept off the unload list and then skipped by load(), so
  // it is not fetched again.
  auto wanted = parseList(csv, ListPurpose::Test);
  std::vector<std::string> others;
  for (const auto& [key, lib] : _libraries)
    if (std::find(wanted.begin(), wanted.end(), key) == wanted.end()) others.push_back(key);
  unload(join(others, ","));
  load(loadName, csv);
}

void GameLibrary::unload(const std::string& csv) {
  // Loaded files stay in the caches for the whole run: the list is parsed and nothing released.
  (void)parseList(csv, ListPurpose::Unload);
}

platform::ListenerId GameLibrary::addLoadListener(const std::string& loaderName, const std::string& event,
                                                  platform::EventListener handler) {
  return addEventListener(loadEventType(loaderName, event), std::move(handler));
}

void GameLibrary::removeLoadListener(const std::string& loaderName, const std::string& event, platform::ListenerId id) {
  (void)loaderName;
  (void)event;
  // The id alone identifies the listener.
  removeEventListener(id);
}

// --- queries

bool GameLibrary::hasLibrary(const std::string& libKey, bool checkPending) const {
  // Root clips do not count: for a loaded movie file this is false while isLoaded() is true. A
  // pending key counts before it is known what the file holds.
  return _libraries.count(libKey) > 0 || (checkPending && _pending.count(libKey) > 0);
}

bool GameLibrary::hasAllLibraries(const std::string& csv) const {
  // A list without any ".alb" entry passes, and a file still pending fails.
  for (const auto& k : parseList(csv, ListPurpose::Test))
    if (!_libraries.count(k)) return false;
  return true;
}

std::vector<std::string> GameLibrary::getLibrariesList() const {
  std::vector<std::string> out;
  // Keys come out in the map's sorted order, not in load order.
  for (const auto& [k, v] : _libraries) out.push_back(k);
  return out;
}

std::shared_ptr<ILibrary> GameLibrary::getLibrary(const std::string& libKey) const {
  auto it = _libraries.find(libKey);
  return it == _libraries.end() ? nullptr : it->second;
}

// Null means the library is not loaded; a library without clips gives an empty vector. The vector
// is the caller's own, so changing it leaves the library as it was.
std::shared_ptr<std::vector<std::string>> GameLibrary::getClipContents(const std::string& libKey) const {
  auto lib = getLibrary(libKey);
  if (!lib) {
    Trace::warning("[LibraryManager] getLibraryClips(), contents could not be acquired.");
    return nullptr;
  }
  return std::make_shared<std::vector<std::string>>(lib->clipContents());
}

std::shared_ptr<std::vector<std::string>> GameLibrary::getSoundContents(const std::string& libKey) const {
  auto lib = getLibrary(libKey);
  if (!lib) {
    Trace::warning("[LibraryManager] getLibrarySounds(), contents could not be acquired.");
    return nullptr;
  }
  return std::make_shared<std::vector<std::string>>(lib->soundContents());
}

std::shared_ptr<std::vector<std::string>> GameLibrary::getXMLContents(const std::string& libKey) const {
  auto lib = getLibrary(libKey);
  if (!lib) {
    Trace::warning("[LibraryManager] getLibraryXML(), contents could not be acquired.");
    return nullptr;
  }
  return std::make_shared<std::vector<std::string>>(lib->xmlContents());
}

platform::DisplayObjectPtr GameLibrary::getClip(const std::string& libKey, const std::string& className) {
  auto it = _libraries.find(libKey);
  if (it != _libraries.end()) {
    try {
      // An exception falls through to the same trace as a missing library, while a null result is
      // returned without one.
      return it->second->getElement(className);
    } catch (...) {
    }
  }
  _traceMiss("getClip", libKey + ":" + className);
  return nullptr;
}

platform::SoundBuffer::Ptr GameLibrary::getSound(const std::string& libKey, const std::string& className) {
  auto it = _libraries.find(libKey);
  if (it != _libraries.end()) {
    try {
      return it->second->getSound(className);
    } catch (...) {
    }
  }
  _traceMiss("getSound", libKey + ":" + className);
  return nullptr;
}

platform::XmlRef GameLibrary::getXML(const std::string& libKey, const std::string& id) {
  auto it = _libraries.find(libKey);
  if (it != _libraries.end()) {
    try {
      auto doc = it->second->getXML(id);
      // Callers get the root element, not the document; a null document gives an empty reference
      // without a trace.
      return doc ? platform::documentElement(doc) : platform::XmlRef{};
    } catch (...) {
    }
  }
  _traceMiss("getXML", libKey + ":" + id);
  return {};
}

platform::DisplayObjectPtr GameLibrary::getRootClip(const std::string& id) {
  auto it = _rootClips.find(id);
  if (it != _rootClips.end()) {
    RootClip& root = it->second;
    if (!root.clip && root.cls) {
      // The class is taken out before building, so one attempt is made: if it fails, later calls
      // return null without trying again. On success, later calls return the same clip.
      auto cls = std::move(root.cls);
      root.cls.reset();
      root.clip = cls->instantiate().clip;
      if (!root.clip)
        Trace::warning("[Library] " + id + ": the movie's root clip " + std::string(cls->name()) + " cannot be built.");
    }
    return root.clip;
  }
  _traceMiss("getRootClip", id);
  return nullptr;
}

// symbol is a view into address or scratch, so both must stay alive and unchanged while it is
// used. In "lib/a.alb:Foo" the colon is at 9: the first 9 characters are the key and the symbol
// starts at 10.
const lib::Library* GameLibrary::_addressed(std::string_view address, std::string& scratch,
                                            std::string_view& symbol) const {
  std::string_view text = address;
  if (text.find(' ') != std::string_view::npos) {
    scratch = withoutBlanks(text);
    text = scratch;
  }
  size_t colon = text.find(':');
  if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) return nullptr;
  // The map's std::less<> allows this search by string_view, without building a key string.
  auto it = _libraries.find(text.substr(0, colon));
  if (it == _libraries.end()) return nullptr;
  symbol = text.substr(colon + 1);
  return it->second.get();
}

platform::DisplayObjectPtr GameLibrary::getClipByAddress(const std::string& address) {
  std::string scratch;
  std::string_view symbol;
  const lib::Library* library = _addressed(address, scratch, symbol);
  // A malformed address or an absent library ends here untraced; a symbol lookup that throws is
  // traced below.
  if (!library) return nullptr;
  try {
    return library->elementOf(symbol);
  } catch (...) {
    _traceMiss("getClipByAddress", address);
    return nullptr;
  }
}

platform::SoundBuffer::Ptr GameLibrary::getSoundByAddress(const std::string& address) {
  std::string scratch;
  std::string_view symbol;
  const lib::Library* library = _addressed(address, scratch, symbol);
  if (!library) return nullptr;
  try {
    return library->soundOf(symbol);
  } catch (...) {
    _traceMiss("getSoundByAddress", address);
    return nullptr;
  }
}

platform::XmlRef GameLibrary::getXMLByAddress(const std::string& address) {
  std::string scratch;
  std::string_view symbol;
  const lib::Library* library = _addressed(address, scratch, symbol);
  if (!library) return {};
  try {
    auto doc = library->xmlOf(symbol);
    return doc ? platform::documentElement(doc) : platform::XmlRef{};
  } catch (...) {
    _traceMiss("getXMLByAddress", address);
    return {};
  }
}

}  // namespace vintrel::media
