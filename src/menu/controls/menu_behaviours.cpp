/*
 * Registers, by symbol class name, the factories that build the menu's C++ objects. No object is
 * made here: each factory runs later, with the context of the symbol being built, and returns a
 * new shared object.
 */
#include "menu/controls/menu_controls.h"
#include "menu/ui/menu_background.h"
#include "menu/ui/touch_scroller.h"
#include "menu/views/game_list_views.h"
#include "menu/views/info_views.h"
#include "menu/views/main_view.h"
#include "menu/views/options_view.h"
#include "menu/vp_game_menu.h"
#include "player/media/behaviours.h"

namespace vintrel::menu {

namespace {
// T needs a constructor that takes the timeline. ScrollText is made without one, so it is defined
// apart below.
template <class T>
void bind(const char* name) {
  media::Behaviours::define(name, [](const media::BehaviourContext& c) { return std::make_shared<T>(c.timeline); });
}
}  // namespace

void defineMenuBehaviours() {
  // The text is the key that gets looked up and the template argument is what gets built; the
  // compiler does not check that they agree.
  bind<HeaderControl>("HeaderControl");
  bind<ButtonControl>("ButtonControl");
  bind<LanguageESControl>("LanguageESControl");
  bind<LanguageENControl>("LanguageENControl");
  bind<ToggleControl>("ToggleControl");
  bind<PickerControl>("PickerControl");
  bind<SliderControl>("SliderControl");
  bind<Fondo_2>("Fondo_2");
  // The menu root and its screens.
  bind<VPGameMenu>("VPGameMenu");
  bind<MainView>("MainView");
  bind<LangView>("LangView");
  bind<HelpView>("HelpView");
  bind<LegalView>("LegalView");
  bind<ConfirmView>("ConfirmView");
  bind<StatusView>("StatusView");
  bind<LoadView>("LoadView");
  bind<SaveView>("SaveView");
  bind<OptionsView>("OptionsView");
  // The credits box builds its own text field and viewport; the symbol's art holds none.
  media::Behaviours::define("ScrollText",
                            [](const media::BehaviourContext&) { return std::make_shared<ScrollText>(); });
}

}  // namespace vintrel::menu
