#include "menu/vp_game_menu.h"

#include <algorithm>
#include <iterator>

#include "events/vintrel_event.h"
#include "events/vintrel_menu_event.h"
#include "external/ivintrel_player.h"
#include "menu/menu_view.h"
#include "menu/views/panel_view.h"
#include "platform/placement_build.h"
#include "platform/trace.h"
#include "player/core/framework_slots.h"
#include "player/core/shell_interfaces.h"

namespace vintrel::menu {

namespace {

// Screen key, instance name in the menu file.
struct ScreenName {
  const char* key;
  const char* name;
};
constexpr ScreenName kScreens[] = {
    {MenuView::LEGAL, "uiLegalView"},     {MenuView::MAIN, "uiMainView"},       {MenuView::LOAD, "uiLoadView"},
    {MenuView::SAVE, "uiSaveView"},       {MenuView::OPTIONS, "uiOptionsView"}, {MenuView::HELP, "uiHelpView"},
    {MenuView::CONFIRM, "uiConfirmView"}, {MenuView::STATUS, "uiStatusView"},   {MenuView::LANG, "uiLangView"},
};

const char* nameOf(const std::string& key) {
  for (const auto& s : kScreens)
    if (key == s.key) return s.name;
  return nullptr;
}

// The placements frame 1 builds, first per depth, in depth order (as the timeline builds them).
std::vector<const platform::FramePlacement*> framePlacements(const platform::Timeline& art) {
  std::vector<const platform::FramePlacement*> built;
  const platform::TimelineFrame* frame = art.frame(1);
  if (!frame) return built;
  for (const auto& p : frame->placements)
    if (std::none_of(built.begin(), built.end(), [&](const auto* b) { return b->depth == p.depth; }))
      built.push_back(&p);
  std::stable_sort(built.begin(), built.end(), [](const auto* a, const auto* b) { return a->depth < b->depth; });
  return built;
}

}  // namespace

// What the constructor takes from the menu file's timeline, worked out from frame 1's
// placements once.
struct VPGameMenu::Art {
  // Per screen of kScreens, the placement whose object getChildByName would find on frame 1 (the
  // lowest of that name); null when there is none.
  std::vector<const platform::FramePlacement*> screens;
  // A screen is placed below the background clip "bg" (which, once built, would then not be the
  // bottom-most child).
  bool screenBelowBg = false;
  // The file's timeline without the screens' placements (on any frame), which the root builds
  // when they are asked for. Labels, the other placements and the actions stay as they are.
  platform::TimelinePtr root;

  explicit Art(const platform::TimelinePtr& art) : root(art) {
    if (!art) return;
    const auto built = framePlacements(*art);
    for (const auto& s : kScreens) {
      auto it = std::find_if(built.begin(), built.end(), [&](const auto* p) { return p->name == s.name; });
      screens.push_back(it == built.end() ? nullptr : *it);
    }
    auto bg = std::find_if(built.begin(), built.end(), [](const auto* p) { return p->name == "bg"; });
    screenBelowBg = bg != built.end() && std::any_of(screens.begin(), screens.end(), [&](const auto* s) {
                      return s && s->depth < (*bg)->depth;
                    });
    if (std::all_of(screens.begin(), screens.end(), [](const auto* s) { return s == nullptr; })) return;
    auto isScreen = [&](const platform::FramePlacement& p) {
      return std::any_of(screens.begin(), screens.end(), [&](const auto* s) {
        return s && s->depth == p.depth && s->placementId == p.placementId;
      });
    };
    auto out = std::make_shared<platform::Timeline>(art->totalFrames());
    for (const auto& label : art->labels()) out->addLabel(label.name, label.frame);
    for (int n = 1; n <= art->totalFrames(); ++n) {
      const platform::TimelineFrame* frame = art->frame(n);
      for (const auto& p : frame->placements)
        if (!isScreen(p)) out->addPlacement(n, p);
      for (const auto& action : frame->actions) out->addAction(n, action);
    }
    root = std::move(out);
  }
};

namespace {

platform::XmlRef script(const std::string& command) {
  return platform::parseMarkupRoot("<script>" + command + "</script>");
}

}  // namespace

VPGameMenu::VPGameMenu(platform::TimelinePtr timeline) : VPGameMenu(Art(timeline), timeline) {}

VPGameMenu::VPGameMenu(Art art, const platform::TimelinePtr& timeline)
    : external::VPClip(std::move(art.root)), _art(timeline) {
  stop();
  autoUnload = false;
  instance_ = this;
  _overlay = platform::Sprite::create();
  _overlay->setName("overlay");

  for (std::size_t i = 0; i < std::size(kScreens); ++i)
    _screens.push_back(Screen{kScreens[i].key, i < art.screens.size() ? art.screens[i] : nullptr, nullptr});

  // Only the bottom-most placed child, the background clip, stays on the display list; a screen
  // placed below it would be the bottom-most one once built.
  _bg = getChildByName("bg");
  if (_bg && (getChildIndex(_bg.get()) != 0 || art.screenBelowBg)) _bg.reset();
  const int keep = _bg ? 1 : 0;
  while (numChildren() > keep) {
    const int before = numChildren();
    removeChildAt(numChildren() - 1);
    if (numChildren() >= before) break;
  }
  addChildAt(_overlay, 0);
}

VPGameMenu::~VPGameMenu() {
  if (instance_ == this) instance_ = nullptr;
}

PanelView* VPGameMenu::screen(const std::string& key) {
  for (Screen& s : _screens) {
    if (key != s.key) continue;
    if (!s.built) {
      s.built = true;
      if (s.placement) s.view = std::dynamic_pointer_cast<PanelView>(platform::buildPlacement(*this, *s.placement));
    }
    return s.view.get();
  }
  return nullptr;
}

bool VPGameMenu::screenBuilt(const std::string& key) const {
  return std::any_of(_screens.begin(), _screens.end(), [&](const Screen& s) { return s.built && key == s.key; });
}

void VPGameMenu::sendMusic(const char* address) {
  auto xml = script(std::string("<sound soundtrack1=\"") + address + "\"/>");
  events::VintrelEvent e(events::VintrelEvent::SCRIPT, xml);
  dispatchEvent(e);
}

void VPGameMenu::initialize() {
  std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
  auto* splash = core::findAncestor<core::ISplashScreen>(this);
  if (!splash) splash = core::findAncestor<core::ISplashScreen>(core::FrameworkSlots::root());
  if (splash) splash->removeSplash();

  sendMusic(MENU_MUSIC);

  auto player = vintrelPlayer();
  if (!player) {
    if (screen(MenuView::MAIN)) setView(MenuView::MAIN);
    return;
  }
  _format.setLanguage(player->language());
  _format.setLegalText(player->legalText());
  player->setHasAcceptedLegal(true);
  player->setKeyboardEnabled(false);
  // The terms screen would come first while the terms are not accepted; they were just stored
  // as accepted, so the flow never shows it.
  if (!player->hasSelectedLanguage()) setView(MenuView::LANG);
  else if (screen(MenuView::MAIN)) setView(MenuView::MAIN);
}

void VPGameMenu::close() {
  std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
  sendMusic(EXIT_MUSIC);
  if (auto player = vintrelPlayer()) player->processXML(script("<menu display=\"hide\"/>"), true);
  setView(MenuView::BLANK);
}

void VPGameMenu::setView(const std::string& key, std::shared_ptr<MenuAction> action) {
  std::shared_ptr<platform::EventDispatcher> keep = weak_from_this().lock();
  events::VintrelMenuEvent out(events::VintrelMenuEvent::MENU_OUT, true);
  dispatchEvent(out);

  if (std::shared_ptr<PanelView> old = std::move(_view)) {
    _view.reset();
    removeChild(old.get());
    old->setEnabled(false);
  }

  PanelView* picked = screen(key);
  if (!picked) {
    if (const char* name = nameOf(key))
      platform::Trace::warning("[VPGameMenu] the menu file has no screen " + std::string(name) + "; none is shown.");
    return;
  }
  if (key == MenuView::CONFIRM || key == MenuView::STATUS) picked = picked->setAction(std::move(action));
  std::shared_ptr<PanelView> shown = std::static_pointer_cast<PanelView>(picked->shared());
  _view = shown;
  addChild(shown);
  shown->setEnabled(true);
  // The screen may have moved on while it filled itself.
  if (_view == shown) redraw();
}

void VPGameMenu::redraw() {
  auto player = vintrelPlayer();
  if (!player) return;
  if (_bg) _bg->setVisible(!(_view && _view->hideBg));
  setPosition(0, 0);
  _overlay->setPosition(0, 0);
  auto& g = _overlay->graphics();
  g.clear();
  g.beginFill(0x000000, 0.75);
  g.drawRect(0, 0, player->windowWidth(), player->windowHeight());
  g.endFill();
}

void VPGameMenu::_uninit() {
  if (auto player = vintrelPlayer()) player->setKeyboardEnabled(true);
}

}  // namespace vintrel::menu
