#pragma once
// The library service: loads asset library files and the two plain content files of the
// interface ("lib/ui.alb") and the menu ("lib/menu.alb"), keeps every loaded file for the rest
// of the run, and hands out new instances of the symbols the libraries hold by key or by asset
// address ("lib/AltarIglesia.alb:FondoAltarIglesia").
//
// Loading: load(loadName, list) parses the list (blanks removed, split at commas, each entry
// ending in ".alb" kept once), leaves out files already loaded or pending, and fetches the rest
// in one bulk load on the frame loop, one file per frame. Each file is opened as it arrives (its
// classes join the shared name space and a library's registration list runs; a clip's body is
// read when its symbol is first built, a movie's root clip when it is first asked for, and a
// sound is decoded when it is looked up); when the last one
// is in, library roots go into the library cache and movie roots into the root-clip cache, and
// the completion event "<loadName>_complete" (a LibraryEvent) is sent on the service.
//   - A list with nothing to load completes inside load().
//   - A file that cannot be read or opened (missing, corrupt archive, unreadable library.xml):
//     the input/output error event ("Library load error. " and the failed files) on the player
//     root, the trace line "[LibraryManager] Load error. " and the same list; the failed keys
//     leave the pending table (a later load may try them again) and the load completes.
//   - A load whose files are pending in another load completes only once those files have left
//     the pending table (loaded or failed), so nothing is built without art that was on its way.
//   - A path that resolves outside the game folder (or is absolute, or names a URL scheme) is
//     left out of the load with a trace line.
// Progress goes to the player root as a ProgressEvent after each file.
//
// Lookups never throw. By key they write "[LibraryManager] <op>(), "<what>" could not be
// acquired." when the library is not loaded; by address they give null quietly.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "player/core/igame_library.h"
#include "player/media/ilibrary.h"
#include "player/media/library_file.h"
#include "player/media/symbol_space.h"

namespace vintrel::platform {
class FrameLoop;
class GameFolder;
}  // namespace vintrel::platform

namespace vintrel::media {

class BulkLoader;

class GameLibrary final : public core::IGameLibrary {
  struct Enforcer {
   private:
    Enforcer() = default;
    friend class GameLibrary;
  };

 public:
  explicit GameLibrary(Enforcer);
  ~GameLibrary() override;

  // The one instance, made on the first call.
  static std::shared_ptr<GameLibrary> getInstance();
  // Drops the instance (a registry that is thrown away calls it, so does a test).
  static void resetInstance();
  // Drops the instance when it is `library`: the registry that made it lets it go with itself.
  static void releaseInstance(const core::IGameLibrary* library);

  // The class-wide prefix of every file request: the mediaBaseURL setting ("" or a folder
  // ending in "/"). A leading "/" stands for the game folder itself.
  static std::string baseURL();
  static void setBaseURL(std::string base);

  // --- wiring (by default the current platform runtime's game folder and frame loop)
  // Where files are read from; with none (and no runtime) every file fails to read.
  void setGameFolder(const platform::GameFolder* folder);
  // The frame loop that fetches files; with none (and no runtime) a load fetches its files
  // inside load().
  void setFrameLoop(platform::FrameLoop* loop);
  // Where progress and input/output error events go; by default the registry's player root.
  void setEventRoot(std::function<platform::EventDispatcher*()> root);
  // Replaces file reading (tests).
  using Reader = std::function<std::optional<std::string>(const std::string& path, std::string* error)>;
  void setReader(Reader reader);

  // The shared name space of symbol classes (the player's and every loaded file's).
  const SymbolSpacePtr& symbols() const { return _space; }

  // --- IGameLibrary
  std::string getUniqueLoaderName() override;
  void load(const std::string& loadName, const std::string& csv) override;
  void purgeAndLoad(const std::string& loadName, const std::string& csv) override;
  void unload(const std::string& csv) override;
  platform::ListenerId addLoadListener(const std::string& loaderName, const std::string& event,
                                       platform::EventListener handler) override;
  void removeLoadListener(const std::string& loaderName, const std::string& event, platform::ListenerId id) override;
  bool hasLibrary(const std::string& libKey, bool checkPending = false) const override;
  bool hasAllLibraries(const std::string& csv) const override;
  std::vector<std::string> getLibrariesList() const override;
  std::shared_ptr<std::vector<std::string>> getClipContents(const std::string& libKey) const override;
  std::shared_ptr<std::vector<std::string>> getSoundContents(const std::string& libKey) const override;
  std::shared_ptr<std::vector<std::string>> getXMLContents(const std::string& libKey) const override;
  platform::DisplayObjectPtr getClip(const std::string& libKey, const std::string& className) override;
  platform::SoundBuffer::Ptr getSound(const std::string& libKey, const std::string& className) override;
  platform::XmlRef getXML(const std::string& libKey, const std::string& id) override;
  platform::DisplayObjectPtr getRootClip(const std::string& id) override;
  platform::DisplayObjectPtr getClipByAddress(const std::string& address) override;
  platform::SoundBuffer::Ptr getSoundByAddress(const std::string& address) override;
  platform::XmlRef getXMLByAddress(const std::string& address) override;

  // --- beside the interface
  // The library kept under the key, null when none.
  std::shared_ptr<ILibrary> getLibrary(const std::string& libKey) const;
  bool isPending(const std::string& key) const { return _pending.count(key) > 0; }
  bool isLoaded(const std::string& key) const { return _loaded.count(key) > 0; }
  std::size_t loadsInFlight() const { return _loads.size(); }

  enum class ListPurpose { Load, Unload, Test };
  // The list parsing of the service: blanks removed, split at commas, entries ending in ".alb"
  // kept once in order, then filtered by purpose.
  std::vector<std::string> parseList(std::string_view csv, ListPurpose purpose) const;
  // An address split into its key and symbol: exactly one colon after the blanks are removed.
  static bool splitAddress(std::string_view address, std::string& key, std::string& symbol);

 private:
  struct Load;
  enum class Cache { Library, RootClip };

  void _startLoad(const std::shared_ptr<Load>& load);
  void _onFileRead(Load& load, std::size_t index, std::optional<std::string>& bytes);
  void _onLoadComplete(const std::shared_ptr<Load>& load);
  // Sends the completion events of every load that has nothing left to wait for.
  void _completeReadyLoads();
  void _sendComplete(const std::string& loadName);
  platform::EventDispatcher* _eventRoot() const;
  const platform::GameFolder* _gameFolder() const;
  platform::FrameLoop* _frameLoop() const;
  std::optional<std::string> _read(const std::string& path, std::string* error) const;
  std::uint64_t _sizeOf(const std::string& path) const;
  static void _traceMiss(const char* op, const std::string& what);
  // The library an address names and the symbol part, without copying the address unless it
  // holds blanks (then into scratch); null when the address is malformed or its library is not
  // in the library cache.
  const lib::Library* _addressed(std::string_view address, std::string& scratch, std::string_view& symbol) const;

  SymbolSpacePtr _space;
  const platform::GameFolder* _folder = nullptr;
  platform::FrameLoop* _loop = nullptr;
  std::function<platform::EventDispatcher*()> _rootProvider;
  Reader _reader;

  int _loadCounter = 0;
  std::map<std::string, std::shared_ptr<lib::Library>, std::less<>> _libraries;  // library cache
  // The root-clip cache. A root clip is built when it is first asked for, then kept.
  struct RootClip {
    SymbolClassPtr cls;
    std::shared_ptr<platform::MovieClip> clip;
  };
  std::map<std::string, RootClip> _rootClips;
  std::map<std::string, Cache> _loaded;                                  // loaded table
  std::set<std::string> _pending;                                        // pending table
  std::vector<std::shared_ptr<Load>> _loads;                             // loads in flight
  bool _completing = false;
};

}  // namespace vintrel::media
