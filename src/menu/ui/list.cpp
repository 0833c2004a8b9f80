/*
 * Builds and draws the rows, the scrolling list that stacks them and the text input. An added item
 * becomes a ListCell below the rows already there, after which the pane is reset. A click travels
 * up to one listener on the row container, which finds the row, moves the selection to it and
 * sends the change event. Rows and inputs take their look from a shared UIStyle and paint it
 * through the same band drawing.
 */
#include "menu/ui/list.h"

#include <cmath>

#include "platform/input_events.h"
#include "platform/stage.h"

namespace vintrel::menu {

using platform::MouseEvent;

namespace {
// The three bands of a row or text input: top, body, bottom, all opaque.
void drawBands(platform::Graphics& g, const UIStyle& s, double w, std::uint32_t body) {
  // The body gets what the borders leave: height 30, top 1 and bottom 2 put the bands at 0 to 1, 1
  // to 28 and 28 to 30.
  double t = s.cellBorderSizeTop, u = s.cellBorderSizeBottom, h = s.cellHeight;
  g.clear();
  auto band = [&](double y, double height, std::uint32_t color) {
    // A border size of 0, borders that use up the whole cell, or a width not yet set skip the band
    // instead of drawing an empty or negative rectangle.
    if (height <= 0 || w <= 0) return;
    g.beginFill(color);
    g.drawRect(0, y, w, height);
    g.endFill();
  };
  band(0, t, s.cellBorderColorTop);
  band(t, h - t - u, body);
  band(h - u, u, s.cellBorderColorBottom);
}

std::shared_ptr<platform::TextField> cellField() {
  auto field = platform::TextField::create();
  field->setSelectable(false);
  field->setMultiline(true);
  field->setEmbedFonts(false);
  return field;
}
}  // namespace

// ------------------------------------------------------------------ row

ListCell::ListCell(std::shared_ptr<const ListItem> item, UIStylePtr style)
    : item_(std::move(item)), field_(cellField()) {
  // The field sizes itself to its text from the first draw on, once its format and text are set,
  // so that it is laid out once rather than for an empty text in each format first.
  setMouseChildren(false);
  addChild(field_);
  on(MouseEvent::ROLL_OVER, [this](platform::Event&) {
    hovered_ = true;
    draw();
  });
  on(MouseEvent::ROLL_OUT, [this](platform::Event&) {
    hovered_ = false;
    draw();
  });
  setStyle(std::move(style));
  // setStyle may have drawn the row already, which sets both shownFormat_ and the auto size. If no
  // draw has run, the auto size is set here.
  if (!shownFormat_) field_->setAutoSize(platform::TextFieldAutoSize::Left);
}

void ListCell::destroy() {
  UIComponent::destroy();
  removeEventListeners(MouseEvent::ROLL_OVER);
  removeEventListeners(MouseEvent::ROLL_OUT);
  if (field_) removeChild(field_.get());
  field_.reset();
  item_.reset();
}

void ListCell::setSelected(bool on) {
  selected_ = on;
  draw();
}

void ListCell::_redraw() {
  const UIStyle& s = *style_;
  if (!shownFormat_ || !(*shownFormat_ == s.cellTextFormat)) {
    // The text is laid out again only when its format changed.
    field_->setDefaultTextFormat(s.cellTextFormat);
    field_->setHtmlText(item_ ? item_->label() : std::string());
    field_->setAutoSize(platform::TextFieldAutoSize::Left);
    shownFormat_ = s.cellTextFormat;
  }
  double h = s.cellHeight;
  // Centres the text, rounds down and lifts it by 2: cell height 30 and text height 17 give
  // floor(15 - 8.5) - 2 = 4.
  field_->setPosition(s.cellTextIndent, std::floor(h / 2 - field_->textHeight() / 2) - 2);
  // Selection outranks hover, and a row with both has a colour of its own.
  std::uint32_t body = selected_ && hovered_ ? s.cellBgColorSelectHover
                       : selected_           ? s.cellBgColorSelect
                       : hovered_            ? s.cellBgColorHover
                                             : s.cellBgColorNormal;
  drawBands(graphics(), s, width_, body);
}

// ------------------------------------------------------------------ list

List::List(UIStylePtr style) : rows_(platform::Sprite::create()) {
  // A missing style is replaced before the pane is built, so the pane, the list and the rows added
  // later share one object.
  if (!style) style = std::make_shared<UIStyle>();
  pane_ = std::make_shared<ScrollPane>(style);
  pane_->setContent(rows_);
  setMouseEnabled(false);
  addChild(pane_);
  clickListener_ = rows_->on(MouseEvent::CLICK, [this](platform::Event& e) {
    // The row under the click: the direct child of the row container on the target's path.
    for (auto* o = dynamic_cast<platform::DisplayObject*>(e.target()); o; o = o->parent()) {
      // The target may be the row or something inside it, so the climb goes on until the parent is
      // the container. A click on the container itself finds no such object and changes nothing.
      if (o->parent() != rows_.get()) continue;
      auto cell = std::dynamic_pointer_cast<ListCell>(o->shared());
      if (!cell) return;
      select(cell);
      dispatchEvent(CHANGE, false);
      return;
    }
  });
  // Called from a constructor, this runs List's own setStyle even when a derived class overrides
  // it.
  setStyle(std::move(style));
}

List::~List() = default;

void List::destroy() {
  // The rows go first, while the pane can still be reset.
  removeAll();
  if (rows_) rows_->removeEventListener(clickListener_);
  UIComponent::destroy();
  if (pane_) pane_->destroy();
}

void List::setStyle(UIStylePtr style) {
  if (pane_) pane_->setStyle(style);
  UIComponent::setStyle(std::move(style));
}

void List::_redraw() {
  const UIStyle& s = *style_;
  double b = s.listBorderSize;
  pane_->setPosition(b, b);
  // The border is taken off on both sides: width 200 with border 2 leaves 196 for the pane,
  // starting at 2.
  pane_->setWidth(width_ - 2 * b);
  pane_->setHeight(height_ - 2 * b);
  auto& g = graphics();
  g.clear();
  // The border is a full rectangle; the smaller background drawn over it leaves just the frame
  // visible.
  g.beginFill(s.listBorderColor);
  g.drawRect(0, 0, width_, height_);
  g.endFill();
  g.beginFill(s.listBgColor);
  g.drawRect(b, b, width_ - 2 * b, height_ - 2 * b);
  g.endFill();
}

std::shared_ptr<ListCell> List::row(int index) const {
  if (!rows_ || index < 0 || index >= rows_->numChildren()) return nullptr;
  return std::dynamic_pointer_cast<ListCell>(rows_->getChildAt(index));
}

std::shared_ptr<const ListItem> List::selectedItem() const { return selected_ ? selected_->data() : nullptr; }
// The item is read without a null test, and a destroyed row has none, so selected_ must not stay
// on a destroyed row.
std::string List::selectedLabel() const { return selected_ ? selected_->data()->label() : std::string(); }
std::string List::selectedValue() const { return selected_ ? selected_->data()->value() : std::string(); }
int List::selectedIndex() const { return selected_ ? rows_->getChildIndex(selected_.get()) : -1; }

// row() gives null outside the range, and select() takes null as no selection.
void List::setSelectedIndex(int index) { select(row(index)); }

void List::select(const std::shared_ptr<ListCell>& cell) {
  if (selected_) selected_->setSelected(false);
  selected_ = cell;
  if (selected_) selected_->setSelected(true);
}

void List::appendRow(ListItem item) {
  // rows_ is still set after destroy(), so the flag and not the pointer keeps late items out.
  if (destroyed()) return;
  auto cell = std::make_shared<ListCell>(std::make_shared<const ListItem>(std::move(item)), style_);
  // The row takes the list's width of this moment and _redraw does not resize rows, so the list
  // needs its width before items are added.
  cell->setWidth(width_ - 2 * style_->listBorderSize);
  // Measured before the new row joins: if the rows so far cover 0 to 60, the next one starts at
  // 60.
  auto bounds = rows_->getBounds(rows_.get());
  cell->setY(rows_->numChildren() ? bounds.y + bounds.height : 0);
  rows_->addChild(cell);
}

void List::addItem(ListItem item) {
  appendRow(std::move(item));
  if (pane_) pane_->reset();
}

void List::addItems(const std::vector<ListItem>& items) {
  for (const auto& item : items) appendRow(item);
  // One reset serves the whole batch.
  if (pane_) pane_->reset();
}

void List::removeAll() {
  if (!rows_) return;
  while (rows_->numChildren()) {
    auto child = rows_->removeChildAt(0);
    if (auto cell = std::dynamic_pointer_cast<ListCell>(child)) cell->destroy();
  }
  if (pane_) pane_->reset();
  // The row is destroyed by now, so the reference is simply dropped; select(nullptr) would try to
  // draw it once more.
  selected_.reset();
}

// ------------------------------------------------------------------ text input

TextInput::TextInput(UIStylePtr style) : field_(cellField()) {
  field_->setWordWrap(false);
  field_->setMouseEnabled(false);
  field_->setY(0);
  field_->setHeight(style ? style->cellHeight : 0);
  fieldListener_ = field_->on(platform::TextField::CHANGE, [this](platform::Event&) { update(); });
  addChild(field_);
  setStyle(std::move(style));
}

void TextInput::destroy() {
  UIComponent::destroy();
  if (field_) {
    removeChild(field_.get());
    // The handler captures this, and field() lets others hold the field longer than the input
    // lives.
    field_->removeEventListener(fieldListener_);
  }
  field_.reset();
}

void TextInput::setText(const std::string& text) {
  // The source string is kept so that _redraw can set it again; after destroy() it is all that
  // changes.
  text_ = text;
  if (field_) field_->setHtmlText(text_);
}

void TextInput::setFocus() {
  if (stage() && field_) stage()->setFocus(field_.get());
}

void TextInput::_redraw() {
  const UIStyle& s = *style_;
  field_->setDefaultTextFormat(s.cellTextFormat);
  field_->setHtmlText(text_);
  field_->setX(s.cellTextIndent);
  // The indent counts on both sides: width 200 and indent 5 give a field 190 wide at x 5.
  field_->setWidth(width_ - 2 * s.cellTextIndent);
  drawBands(graphics(), s, width_, s.cellBgColorNormal);
}

}  // namespace vintrel::menu
