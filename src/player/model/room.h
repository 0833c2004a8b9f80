#pragma once
// The model of one room file (or screen layout) "xml/" + id + ".xml": its libraries,
// soundtracks and room-script ids, walk grids and depth filters, entry positions, layers with
// their states, dialogue trees and named scripts.
//
// A room model is bound to the game state (rooms.R) from its construction, before its file is
// read: scripts may change its layers and topics before the room is ever shown, and those
// changes win over the file when it is read. Every attribute reads the stored value first and
// falls back to the file; a write stores a deviation from the file value (every write while the
// file is not parsed yet) and sends "updateDisplay" when the stored state changed, also when a
// value is set back to its file value.
//
// load() reads the file once: a second call while the read is under way waits for the same
// parse, and a call on a loaded room sends "modelReady" before it returns. A room id that is not
// a file id (letters, digits, "_" and "-"), a missing file and a file that cannot be read or
// parsed all give an empty room, with a trace line, that still reports "modelReady".
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "player/geom/filter.h"
#include "player/geom/grid.h"
#include "player/model/data_model.h"
#include "player/model/dialogue_tree.h"
#include "player/model/position.h"
#include "player/model/room_layer.h"
#include "player/model/script.h"
#include "player/model/xml_loader.h"

namespace vintrel::model {

// The file values of the room attributes (defaults until the file is read).
struct RoomData {
  std::string grid;
  std::string coreLibs;
  std::string voiceLibs;
  std::string prerenderScript = "_prerender";
  std::string enterScript = "_enter";
  std::string exitScript = "_exit";
  std::string cleanupScript = "_cleanup";
  std::string sound1;
  std::string sound2;
};

class Room : public DataModel {
 public:
  static constexpr const char* NAMESPACE = "rooms";
  static constexpr const char* AVATAR_LAYER = "_avatar";
  static constexpr const char* BACKGROUND_LAYER = "_bg";

  explicit Room(std::string id);
  // Made bound to the game state; nothing is read yet.
  static std::shared_ptr<Room> create(std::string id);

  void load();
  bool isLoaded() const { return _isLoaded; }
  bool isLoading() const { return _loader != nullptr; }
  // Starts the script named by prerenderScript (the stored element itself) as a branch process.
  void prerender();

  // Parses a `room` element in the order of the file format (used by load()).
  void parse(const platform::XmlRef& element) override;
  // Binds to the new game state and sends "updateDisplay".
  void refresh() override;
  void destroy() override;

  // --- lookups
  // Creates an empty layer (bound, appended to the list) for an id the room does not have.
  std::shared_ptr<RoomLayer> getLayer(const std::string& id) { return _layers.getModel(id); }
  bool hasLayer(const std::string& id) const { return _layers.contains(id); }
  std::shared_ptr<RoomLayer> getLayerAt(int index) const { return _layers.getModelAt(index); }
  int numLayers() const { return _layers.numModels(); }
  const std::vector<std::shared_ptr<RoomLayer>>& layers() const { return _layers.contents(); }
  const std::shared_ptr<RoomLayer>& backgroundLayer() const { return _background; }
  const std::shared_ptr<RoomLayer>& avatarLayer() const { return _avatar; }
  bool hasAvatar() const { return _avatar != nullptr; }
  // Creates an empty tree for an id the room does not have.
  std::shared_ptr<DialogueTree> getTree(const std::string& id) { return _trees.getModel(id); }
  bool hasTree(const std::string& id) const { return _trees.contains(id); }
  const std::vector<std::shared_ptr<DialogueTree>>& trees() const { return _trees.contents(); }
  // Null (nothing created) for an id the room does not have.
  std::shared_ptr<Script> getScript(const std::string& id) { return _scripts.getModel(id, false); }
  bool hasScript(const std::string& id) const { return _scripts.contains(id); }
  std::shared_ptr<Position> getPosition(const std::string& id) { return _positions.getModel(id, false); }
  bool hasPosition(const std::string& id) const { return _positions.contains(id); }
  std::shared_ptr<geom::Filter> getFilter(const std::string& id) const;
  bool hasFilter(const std::string& id) const { return _filters.count(id) != 0; }
  std::shared_ptr<geom::Grid> getGrid(const std::string& id) const;
  // The joined walk grid of the grid list; null when no grid of the list exists.
  const std::shared_ptr<geom::Grid>& gridData() const { return _gridData; }

  // --- attributes
  const RoomData& fileData() const { return _data; }
  std::string grid() const;
  // Rebuilds the joined walk grid first.
  void setGrid(const std::string& value);
  std::string coreLibs() const;
  void setCoreLibs(const std::string& value);
  std::string voiceLibs() const;
  void setVoiceLibs(const std::string& value);
  std::string prerenderScript() const;
  void setPrerenderScript(const std::string& value);
  std::string enterScript() const;
  void setEnterScript(const std::string& value);
  std::string exitScript() const;
  void setExitScript(const std::string& value);
  std::string cleanupScript() const;
  void setCleanupScript(const std::string& value);
  std::string soundtrack1() const;
  void setSoundtrack1(const std::string& value);
  std::string soundtrack2() const;
  void setSoundtrack2(const std::string& value);

 private:
  std::string _read(const char* key, const std::string& fileValue) const;
  void _write(const char* key, const std::string& value, const std::string& fileValue);
  void _onLoaded(bool ok);
  void _buildGridData(const std::string& list);
  std::shared_ptr<Room> _self();

  RoomData _data;
  bool _isLoaded = false;
  std::shared_ptr<XMLLoader> _loader;
  platform::SubscriptionSet _loaderListeners;

  DataModelSet<RoomLayer> _layers;
  DataModelSet<DialogueTree> _trees;
  DataModelSet<Script> _scripts;
  DataModelSet<Position> _positions;
  std::unordered_map<std::string, std::shared_ptr<geom::Grid>> _grids;
  std::unordered_map<std::string, std::shared_ptr<geom::Filter>> _filters;
  std::shared_ptr<geom::Grid> _gridData;
  std::shared_ptr<RoomLayer> _background;
  std::shared_ptr<RoomLayer> _avatar;
};

}  // namespace vintrel::model
