#include "menu/controls/menu_controls.h"
#include "menu/ui/menu_background.h"
#include "menu/ui/touch_scroller.h"
#include "player/media/behaviours.h"

namespace vintrel::menu {

namespace {
template <class T>
void bind(const char* name) {
  media::Behaviours::define(name, [](const media::BehaviourContext& c) { return std::make_shared<T>(c.timeline); });
}
}  // namespace

void defineMenuBehaviours() {
  bind<HeaderControl>("HeaderControl");
  bind<ButtonControl>("ButtonControl");
  bind<LanguageESControl>("LanguageESControl");
  bind<LanguageENControl>("LanguageENControl");
  bind<ToggleControl>("ToggleControl");
  bind<PickerControl>("PickerControl");
  bind<SliderControl>("SliderControl");
  bind<Fondo_2>("Fondo_2");
  // The credits box builds its own text field and viewport; the symbol's art holds none.
  media::Behaviours::define("ScrollText",
                            [](const media::BehaviourContext&) { return std::make_shared<ScrollText>(); });
}

}  // namespace vintrel::menu
