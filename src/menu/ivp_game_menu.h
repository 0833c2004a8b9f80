#pragma once
// What the menu host layer knows of the menu file's root: the menu options it sets once, when it
// wraps the root, from the system settings (the menu never changes them itself), and the
// initialisation that the interface layer base runs each time it attaches the root.
//
// A root that does not implement this interface is not the engine's menu: the host then shows an
// empty clip and gives no menu access.
#include <string>

namespace vintrel::menu {

class IVPGameMenu {
 public:
  virtual ~IVPGameMenu() = default;

  // Prepares the menu and shows its first screen. Run by the interface layer base right after it
  // attaches the root, and by the language flags of the menu's own screens.
  virtual void initialize() = 0;

  // --- the menu options, in the order the host sets them; the root's defaults are "" for
  // helpText and true for every flag.
  virtual std::string helpText() const = 0;
  virtual void setHelpText(const std::string& text) = 0;
  virtual bool helpEnabled() const = 0;
  virtual void setHelpEnabled(bool value) = 0;
  virtual bool quitEnabled() const = 0;
  virtual void setQuitEnabled(bool value) = 0;
  virtual bool voiceOption() const = 0;
  virtual void setVoiceOption(bool value) = 0;
  virtual bool subtitleOption() const = 0;
  virtual void setSubtitleOption(bool value) = 0;
  virtual bool subtitleSpeedOption() const = 0;
  virtual void setSubtitleSpeedOption(bool value) = 0;
  virtual bool fullScreenOption() const = 0;
  virtual void setFullScreenOption(bool value) = 0;
  virtual bool graphicsQualityOption() const = 0;
  virtual void setGraphicsQualityOption(bool value) = 0;
};

}  // namespace vintrel::menu
