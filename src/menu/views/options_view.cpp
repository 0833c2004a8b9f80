/*
 * Ties the sound, subtitle, picture and language controls to the player's settings. Values travel
 * both ways: _populate copies the settings into the controls, and each slider, picker and toggle
 * writes its new value straight back on a change, so there is no separate apply step and the done
 * button only returns to the main screen. Visibility follows the menu's option flags, and layout()
 * then closes the gaps.
 */
#include "menu/views/options_view.h"

#include "external/ivintrel_player.h"
#include "menu/controls/menu_controls.h"
#include "menu/format/menu_format.h"
#include "menu/menu_view.h"
#include "menu/vp_game_menu.h"

namespace vintrel::menu {

OptionsView::OptionsView(platform::TimelinePtr timeline) : PanelView(std::move(timeline)) {
  _header = part<HeaderControl>("uiOptionsHeader");
  _music = part<SliderControl>("uiMusicVolume");
  _fx = part<SliderControl>("uiSoundFxVolume");
  _voice = part<SliderControl>("uiVoiceVolume");
  _speed = part<SliderControl>("uiSubtitleSpeed");
  _screenMode = part<PickerControl>("uiFullScreenMode");
  _quality = part<PickerControl>("uiGraphicsQuality");
  _voiceOn = part<ToggleControl>("uiVoiceEnabled");
  _subtitleOn = part<ToggleControl>("uiSubtitleEnabled");
  _done = part<ButtonControl>("uiOptionsDone");
  _es = part<ButtonControl>("uiESButton");
  _en = part<ButtonControl>("uiENButton");
  if (_screenMode) {
    // _setLabels replaces these labels; the second argument is the value the player gets.
    // swapLabels is given a bare list of labels, so the order here must match the lists there.
    _screenMode->addOption("OFF", "off");
    _screenMode->addOption("CENTER", "center");
    _screenMode->addOption("FULL", "full");
  }
  if (_quality) {
    _quality->addOption("HIGH", "best");
    _quality->addOption("FAST", "medium");
  }
  // This is the order down the screen. Missing parts are left out, so layout() can use each entry
  // untested; the two pickers are not listed and keep their placed positions.
  for (std::shared_ptr<platform::DisplayObject> c : std::initializer_list<std::shared_ptr<platform::DisplayObject>>{
           _music, _fx, _voice, _speed, _subtitleOn, _es, _en, _voiceOn})
    if (c) _controls.push_back(c);
}

void OptionsView::_enableControls(bool enable) {
  dropHandlers();
  auto player = vintrelPlayer();
  if (!enable || !player) return;
  // Pairs one slider with one player setter: a change of _music calls setSoundtrackVolume with its
  // percent(). The player is looked up again at each change.
  auto slider = [this](const std::shared_ptr<SliderControl>& s, void (external::IVintrelPlayer::*set)(double)) {
    handle(s, MenuControl::CHANGE, [s, set] {
      if (auto p = vintrelPlayer()) ((*p).*set)(s->percent());
    });
  };
  slider(_music, &external::IVintrelPlayer::setSoundtrackVolume);
  slider(_fx, &external::IVintrelPlayer::setSoundfxVolume);
  slider(_voice, &external::IVintrelPlayer::setVoiceVolume);
  slider(_speed, &external::IVintrelPlayer::setSubtitleSpeed);
  auto picker = [this](const std::shared_ptr<PickerControl>& c,
                       void (external::IVintrelPlayer::*set)(const std::string&)) {
    // Sends the option's value, not its label, so "medium" stays the same in either language.
    handle(c, MenuControl::CHANGE, [c, set] {
      if (auto p = vintrelPlayer()) ((*p).*set)(c->value());
    });
  };
  picker(_screenMode, &external::IVintrelPlayer::setFullScreenMode);
  picker(_quality, &external::IVintrelPlayer::setGraphicsQuality);
  auto toggle = [this](const std::shared_ptr<ToggleControl>& c, void (external::IVintrelPlayer::*set)(bool)) {
    handle(c, MenuControl::CHANGE, [c, set] {
      if (auto p = vintrelPlayer()) ((*p).*set)(c->selected());
    });
  };
  toggle(_voiceOn, &external::IVintrelPlayer::setVoiceEnabled);
  toggle(_subtitleOn, &external::IVintrelPlayer::setSubtitleEnabled);
  handleClick(_done, [] {
    if (VPGameMenu* menu = gameMenu()) menu->setView(MenuView::MAIN);
  });
  handleClick(_es, [this] { chooseLanguage("es"); });
  handleClick(_en, [this] { chooseLanguage("en"); });
}

void OptionsView::chooseLanguage(const char* language) {
  // Keeps this screen alive through initialize(), in case the views are replaced while the handler
  // is still running.
  std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
  if (auto player = vintrelPlayer()) player->setLanguage(language);
  if (VPGameMenu* menu = gameMenu()) menu->initialize();
}

void OptionsView::_setLabels() {
  MenuFormat* f = menuFormat();
  if (!f) return;
  if (_header) _header->setLabel(f->optionsHeader());
  if (_music) _music->setLabel(f->musicVolumeControl());
  if (_fx) _fx->setLabel(f->fxVolumeControl());
  if (_voice) _voice->setLabel(f->voiceVolumeControl());
  if (_speed) _speed->setLabel(f->subtitleSpeedControl());
  if (_screenMode) {
    _screenMode->setLabel(f->fullscreenControl());
    _screenMode->swapLabels({f->fullScreenOff(), f->fullScreenCenter(), f->fullScreenFull()});
  }
  if (_quality) {
    _quality->setLabel(f->graphicsQualityControl());
    _quality->swapLabels({f->graphicsQualityHigh(), f->graphicsQualityFast()});
  }
  if (_voiceOn) _voiceOn->setLabel(f->voiceToggleControl());
  if (_subtitleOn) _subtitleOn->setLabel(f->subtitleToggleControl());
  if (_done) _done->setLabel(f->doneButton());
}

void OptionsView::_populate() {
  // Visibility has to be settled before the layout() call at the end, which gives hidden controls
  // no room. Without a menu these five keep the visibility they had.
  if (VPGameMenu* menu = gameMenu()) {
    if (_voice) _voice->setVisible(menu->voiceOption());
    if (_voiceOn) _voiceOn->setVisible(menu->voiceOption());
    if (_speed) _speed->setVisible(menu->subtitleSpeedOption());
    if (_subtitleOn) _subtitleOn->setVisible(menu->subtitleOption());
    if (_quality) _quality->setVisible(menu->graphicsQualityOption());
  }
  if (_es) _es->setVisible(true);
  if (_en) _en->setVisible(true);
  if (auto player = vintrelPlayer()) {
    VPGameMenu* menu = gameMenu();
    // This option also depends on the player, and with no menu it is hidden.
    if (_screenMode) _screenMode->setVisible(menu && menu->fullScreenOption() && player->fullScreenEnabled());
    if (_music) _music->setPercent(player->soundtrackVolume());
    if (_fx) _fx->setPercent(player->soundfxVolume());
    if (_voice) _voice->setPercent(player->voiceVolume());
    if (_speed) _speed->setPercent(player->subtitleSpeed());
    if (_screenMode) _screenMode->setValue(player->fullScreenMode());
    if (_quality) _quality->setValue(player->graphicsQuality());
    if (_voiceOn) _voiceOn->setSelected(player->voiceEnabled());
    if (_subtitleOn) _subtitleOn->setSelected(player->subtitleEnabled());
  }
  layout();
}

void OptionsView::layout() {
  // Starts over on each call, so repeated showings do not drift. The step is added before placing:
  // a visible _music lands at LAYOUT_TOP + STEP, and with _voice hidden _speed sits one STEP below
  // _fx.
  double y = LAYOUT_TOP;
  for (const auto& c : _controls) {
    if (!c->visible()) continue;
    // The language buttons have steps of their own; _voiceOn, last in the list, takes the plain
    // STEP after them.
    if (c == _es) y += SPANISH_STEP;
    else if (c == _en) y += ENGLISH_STEP;
    else y += STEP;
    c->setY(y);
  }
}

}  // namespace vintrel::menu
