#pragma once
// Least forms of the services whose real classes are not in the player yet. Each implements its
// service interface honestly as far as it goes, so the start-up chain runs from end to end; the
// real service replaces it by changing only ServiceFactories::defaults() in player/registry.cpp.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "player/core/igame_controller.h"
#include "player/core/igame_library.h"
#include "player/core/igame_model.h"
#include "player/core/igame_sound.h"
#include "player/core/igame_system.h"

namespace vintrel::core {

// The system service without the settings file: load() takes the loader parameters (the host's
// value wins where both give a name) and sends "vintrelSystemReady" inside the call. The host is
// the desktop application: quitting, full screen and show-all are allowed.
class LeastGameSystem : public IGameSystem {
 public:
  static constexpr const char* VERSION = "v2.0";

  bool localHost() const override;
  std::string vintrelVersion() const override { return VERSION; }
  bool quitEnabled() const override { return true; }
  bool staticWindow() const override { return false; }
  bool fullScreenEnabled() const override { return true; }
  bool showAllEnabled() const override { return true; }
  FullScreenDisplayState fullScreenDisplayState() const override { return fullScreenState_; }
  std::uint32_t skipKeyCode() const override { return 9; }
  std::uint32_t diaSkipKeyCode() const override { return 32; }
  bool diaMouseSkip() const override { return false; }
  std::string legalText() const override { return ""; }
  bool hasParam(const std::string& param) const override { return params_.count(param) != 0; }
  std::string getParam(const std::string& param, const std::string& defaultValue = "") const override;
  void quit() override;
  std::optional<std::string> inventoryItemSelected() const override { return selected_; }
  void setInventoryItemSelected(std::optional<std::string> itemId) override { selected_ = std::move(itemId); }

  void load(const StartInfo& info, const StartInfo* parentInfo = nullptr) override;
  void setQuit(std::shared_ptr<Quit> method) override { quit_ = std::move(method); }
  void setFullScreenDisplayState(FullScreenDisplayState state) override { fullScreenState_ = state; }

  const std::shared_ptr<Quit>& quitStrategy() const { return quit_; }

 private:
  StartInfo own_;
  std::map<std::string, std::string> params_;
  std::shared_ptr<Quit> quit_;
  FullScreenDisplayState fullScreenState_ = FullScreenDisplayState::FullScreen;
  std::optional<std::string> selected_;
};

// The game model without the global game file: load() sends "modelReady" inside the call. The
// design size is the shell's 1280 by 752; no libraries, no voices, full volumes.
class LeastGameModel : public VPDispatcher, public IGameModel {
 public:
  platform::EventDispatcher& dispatcher() override { return *this; }
  void load() override;
  int stageWidth() const override { return 1280; }
  int stageHeight() const override { return 752; }
  std::string coreLibs() const override { return ""; }
  std::string voiceLibs() const override { return ""; }
  bool systemVoiceEnabled() const override { return false; }
  double soundfxVolume() const override { return 1; }
};

// The library service without a library reader: every load completes inside the call, with a
// trace line naming the files that were not loaded; every lookup gives null.
class LeastGameLibrary : public IGameLibrary {
 public:
  std::string getUniqueLoaderName() override;
  void load(const std::string& loadName, const std::string& csv) override;
  void purgeAndLoad(const std::string& loadName, const std::string& csv) override { load(loadName, csv); }
  void unload(const std::string& csv) override {}
  platform::ListenerId addLoadListener(const std::string& loaderName, const std::string& event,
                                       platform::EventListener handler) override;
  void removeLoadListener(const std::string& loaderName, const std::string& event, platform::ListenerId id) override;
  bool hasLibrary(const std::string& libKey, bool checkPending = false) const override { return false; }
  bool hasAllLibraries(const std::string& csv) const override;
  std::vector<std::string> getLibrariesList() const override { return {}; }
  std::shared_ptr<std::vector<std::string>> getClipContents(const std::string&) const override { return nullptr; }
  std::shared_ptr<std::vector<std::string>> getSoundContents(const std::string&) const override { return nullptr; }
  std::shared_ptr<std::vector<std::string>> getXMLContents(const std::string&) const override { return nullptr; }
  platform::DisplayObjectPtr getClip(const std::string&, const std::string&) override { return nullptr; }
  platform::SoundBuffer::Ptr getSound(const std::string&, const std::string&) override { return nullptr; }
  platform::XmlRef getXML(const std::string&, const std::string&) override { return {}; }
  platform::DisplayObjectPtr getRootClip(const std::string&) override { return nullptr; }
  platform::DisplayObjectPtr getClipByAddress(const std::string&) override { return nullptr; }
  platform::SoundBuffer::Ptr getSoundByAddress(const std::string&) override { return nullptr; }
  platform::XmlRef getXMLByAddress(const std::string&) override { return {}; }

 private:
  int counter_ = 0;
};

// The sound service without sound objects: it keeps the playing flag and the channel addresses;
// lines and effects yield no sound.
class LeastGameSound : public IGameSound {
 public:
  void load() override { play(); }
  void play() override { playing_ = true; }
  void stop() override { playing_ = false; }
  void stopFX() override { fxPlaying_ = false; }
  void playFX() override { fxPlaying_ = true; }
  void toggle() override { playing_ ? stop() : play(); }
  std::string channel1() const override { return channel1_; }
  void setChannel1(const std::string& address) override;
  std::string channel2() const override { return channel2_; }
  void setChannel2(const std::string& address) override;
  std::shared_ptr<sound::ISoundObject> playVoice(const std::string&) override { return nullptr; }
  std::shared_ptr<sound::ISoundObject> playSound(const std::string&) override { return nullptr; }

  bool playing() const { return playing_; }

 private:
  bool playing_ = false;
  bool fxPlaying_ = true;
  std::string channel1_, channel2_;
};

// The debug console without a console: it keeps its two flags; echo writes a debug trace line
// while enabled.
// The controller without the script engine. load() listens on the stage for script events and
// does what the default start-up script does (it shows the game menu); scripts are not run (a
// trace line says so). The player interface answers from the services that exist.
class LeastGameController : public IGameController {
 public:
  void load() override;
  void process(const std::shared_ptr<model::Action>& action, bool processAsBranch = false) override;

  void processXML(const platform::XmlRef& xml, bool processAsBranch = false) override;
  std::vector<std::string> savedGames() const override;
  IGameSound* sound() const override { return gameSound(); }
  int activeGameIndex() const override { return -1; }
  bool hasContinueGame() const override;
  void continueGame() override;
  void newGame() override;
  void loadGame(unsigned slot) override;
  void saveGame(unsigned slot, const std::string& name) override;
  void clearGame(unsigned slot) override;
  utils::ObjectPtr exportGame() override;
  void importGame(const utils::ObjectPtr& data, unsigned index = 0, const std::string& name = "") override;
  bool hasCacheVar(const std::string& field) const override;
  std::string getCacheVar(const std::string& field) const override;
  void setCacheVar(const std::string& field, const std::string& value) override;
  bool logicEval(const std::string& expression) override;
  std::string logicParse(const std::string& expression) override { return expression; }
  void playDialogue(const platform::XmlRef& xml) override;
  utils::ObjectPtr getActionTargetInfo() const override;
  std::shared_ptr<external::IVPInventorySlot> getInventorySlot() override { return nullptr; }
  bool gameHasLaunched() const override { return gameRoom() != nullptr; }
  std::string gameTitle() const override { return ""; }
  std::string authorName() const override { return ""; }
  std::shared_ptr<platform::DisplayObject> window() const override;
  int windowWidth() const override;
  int windowHeight() const override;
  bool quitEnabled() const override;
  void quit() override;
  std::string legalText() const override;
  bool hasAcceptedLegal() const override;
  void setHasAcceptedLegal(bool value) override;
  bool hasSelectedLanguage() const override;
  void setHasSelectedLanguage(bool value) override;
  bool fullScreenEnabled() const override;
  std::string fullScreenMode() const override;
  void setFullScreenMode(const std::string& mode) override;
  std::string graphicsQuality() const override;
  void setGraphicsQuality(const std::string& quality) override;
  std::string language() const override;
  void setLanguage(const std::string& language) override;
  bool voiceEnabled() const override { return voiceEnabled_; }
  void setVoiceEnabled(bool value) override { voiceEnabled_ = value; }
  bool subtitleEnabled() const override { return subtitleEnabled_; }
  void setSubtitleEnabled(bool value) override { subtitleEnabled_ = value; }
  double subtitleSpeed() const override { return subtitleSpeed_; }
  void setSubtitleSpeed(double value) override { subtitleSpeed_ = value; }
  double voiceVolume() const override { return voiceVolume_; }
  void setVoiceVolume(double value) override { voiceVolume_ = value; }
  double soundfxVolume() const override { return soundfxVolume_; }
  void setSoundfxVolume(double value) override { soundfxVolume_ = value; }
  double soundtrackVolume() const override { return soundtrackVolume_; }
  void setSoundtrackVolume(double value) override { soundtrackVolume_ = value; }
  bool keyboardEnabled() const override;
  void setKeyboardEnabled(bool value) override;

  bool loaded() const { return loaded_; }

 private:
  bool menuAccess() const;

  bool loaded_ = false;
  platform::ListenerId scriptListener_ = 0;
  bool voiceEnabled_ = true, subtitleEnabled_ = true;
  double subtitleSpeed_ = 0.5, voiceVolume_ = 1, soundfxVolume_ = 1, soundtrackVolume_ = 1;
};

}  // namespace vintrel::core
