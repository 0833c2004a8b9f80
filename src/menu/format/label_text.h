#pragma once
// The menu's label texts: one record of 39 texts per language, English and Spanish.
#include <string>
#include <string_view>

namespace vintrel::menu {

// The label keys in the order of the record.
#define VINTREL_MENU_LABEL_KEYS(X)                                                                           \
  X(loadHeader) X(saveHeader) X(optionsHeader) X(helpHeader) X(legalHeader) X(continueButton) X(resumeButton) \
  X(newButton) X(loadButton) X(saveButton) X(optionsButton) X(helpButton) X(quitButton) X(doneButton)          \
  X(confirmButton) X(cancelButton) X(legalButton) X(musicVolumeControl) X(fxVolumeControl)                     \
  X(voiceVolumeControl) X(voiceToggleControl) X(subtitleSpeedControl) X(subtitleToggleControl)                 \
  X(fullscreenControl) X(graphicsQualityControl) X(legalConfirmControl) X(newGameConfirm) X(loadGameConfirm)   \
  X(saveGameConfirm) X(quitConfirm) X(newGameStatus) X(loadGameStatus) X(saveGameStatus) X(quitStatus)         \
  X(fullScreenOff) X(fullScreenCenter) X(fullScreenFull) X(graphicsQualityHigh) X(graphicsQualityFast)

// Every text empty by default.
struct LabelText {
#define VINTREL_MENU_LABEL_FIELD(key) std::string key;
  VINTREL_MENU_LABEL_KEYS(VINTREL_MENU_LABEL_FIELD)
#undef VINTREL_MENU_LABEL_FIELD

  virtual ~LabelText() = default;
  // The text under a key name; null for a name that is no key.
  const std::string* find(std::string_view key) const;
  static constexpr int kKeyCount = 39;
};

struct LabelTextEnglish final : LabelText {
  LabelTextEnglish();
};

struct LabelTextSpanish final : LabelText {
  LabelTextSpanish();
};

}  // namespace vintrel::menu
