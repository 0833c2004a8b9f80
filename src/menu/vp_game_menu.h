#pragma once
// The menu file's root clip: the game menu itself. It holds the screens as placed children (found
// by instance name), the background clip "bg" and a dimming overlay, shows one screen at a time,
// starts and ends the menu music, and keeps the menu options the host layer gives it.
//
// A screen is built from its placement the first time it is asked for (mostly when it is first
// shown), not with the root: a start shows one or two of the nine. Until then the root's timeline
// leaves the screens' placements out; the other placed children except the background are taken
// off the display list as they are built.
//
// Children from the bottom: the overlay, the background clip (when the file has one), the screen
// shown. The screens and the menu actions reach the root through `instance`.
//
// The root talks to the player through the player interface it finds on the stage, and through
// script events it sends from itself, which the controller runs at once as branch processes.
#include <memory>
#include <string>
#include <vector>

#include "external/vp_clip.h"
#include "menu/format/menu_format.h"
#include "menu/ivp_game_menu.h"

namespace vintrel::menu {

class MenuAction;
class PanelView;

class VPGameMenu : public external::VPClip, public IVPGameMenu {
 public:
  // The menu tune and the word that brings back the tune that played before the menu.
  static constexpr const char* MENU_MUSIC = "lib/MusicEp1.alb:MenuSound";
  static constexpr const char* EXIT_MUSIC = "ExitFromMenu";

  explicit VPGameMenu(platform::TimelinePtr timeline = nullptr);
  ~VPGameMenu() override;

  // The root made last, null once it is gone.
  static VPGameMenu* instance() { return instance_; }

  // Drops the start image, starts the menu tune, takes the player's language and legal text and
  // shows the first screen: LANG while no language was chosen, else MAIN.
  void initialize() override;
  // Ends the menu tune, hides the menu (a `menu` command run as a branch) and shows no screen.
  void close();
  // Shows the screen of a MenuView key; the action goes to the confirm and status screens. A key
  // without a screen shows none.
  void setView(const std::string& key, std::shared_ptr<MenuAction> action = nullptr);

  MenuFormat& menuFormat() { return _format; }
  const MenuFormat& menuFormat() const { return _format; }
  // The screen shown, null when none.
  PanelView* view() const { return _view.get(); }
  // The screen of a MenuView key, built the first time it is asked for; null when the file has
  // none for the key.
  PanelView* screen(const std::string& key);
  // Whether the screen of a key was built (asked for) yet.
  bool screenBuilt(const std::string& key) const;
  const std::shared_ptr<platform::DisplayObject>& background() const { return _bg; }
  const std::shared_ptr<platform::Sprite>& overlay() const { return _overlay; }

  // --- IVPGameMenu
  std::string helpText() const override { return _helpText; }
  void setHelpText(const std::string& text) override { _helpText = text; }
  bool helpEnabled() const override { return _helpEnabled; }
  void setHelpEnabled(bool value) override { _helpEnabled = value; }
  bool quitEnabled() const override { return _quitEnabled; }
  void setQuitEnabled(bool value) override { _quitEnabled = value; }
  bool voiceOption() const override { return _voiceOption; }
  void setVoiceOption(bool value) override { _voiceOption = value; }
  bool subtitleOption() const override { return _subtitleOption; }
  void setSubtitleOption(bool value) override { _subtitleOption = value; }
  bool subtitleSpeedOption() const override { return _subtitleSpeedOption; }
  void setSubtitleSpeedOption(bool value) override { _subtitleSpeedOption = value; }
  bool fullScreenOption() const override { return _fullScreenOption; }
  void setFullScreenOption(bool value) override { _fullScreenOption = value; }
  bool graphicsQualityOption() const override { return _graphicsQualityOption; }
  void setGraphicsQualityOption(bool value) override { _graphicsQualityOption = value; }

 protected:
  // Switches the keyboard back on.
  void _uninit() override;

 private:
  void sendMusic(const char* address);
  void redraw();

  struct Art;
  VPGameMenu(Art art, const platform::TimelinePtr& timeline);

  static inline VPGameMenu* instance_ = nullptr;

  struct Screen {
    const char* key;
    const platform::FramePlacement* placement;  // in _art; null when the file has no such screen
    std::shared_ptr<PanelView> view;
    bool built = false;
  };

  // The menu file's own timeline, which holds the screens' placements.
  platform::TimelinePtr _art;
  std::vector<Screen> _screens;
  std::shared_ptr<platform::DisplayObject> _bg;
  std::shared_ptr<PanelView> _view;
  std::shared_ptr<platform::Sprite> _overlay;
  MenuFormat _format;

  std::string _helpText;
  bool _helpEnabled = true, _quitEnabled = true, _voiceOption = true, _subtitleOption = true,
       _subtitleSpeedOption = true, _fullScreenOption = true, _graphicsQualityOption = true;
};

}  // namespace vintrel::menu
