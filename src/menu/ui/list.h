#pragma once
// A column of rows, one per ListItem, inside a bordered scroll pane; a click selects a row.
// ListCell is one row; TextInput is a text field drawn like a row.
//
// The list takes no pointer input itself; its rows do, and a click on a row selects it and then
// sends the list's change event, before any click listener that a user of the list added (so such
// a listener reads the new selection), also when the row was selected already.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "menu/ui/list_item.h"
#include "menu/ui/scroll_pane.h"
#include "platform/text_field.h"

namespace vintrel::menu {

class ListCell final : public UIComponent {
 public:
  ListCell(std::shared_ptr<const ListItem> item, UIStylePtr style);
  void destroy() override;

  const std::shared_ptr<const ListItem>& data() const { return item_; }
  bool selected() const { return selected_; }
  void setSelected(bool on);
  bool hovered() const { return hovered_; }
  const std::shared_ptr<platform::TextField>& field() const { return field_; }

 protected:
  void _redraw() override;

 private:
  std::shared_ptr<const ListItem> item_;
  std::shared_ptr<platform::TextField> field_;
  std::optional<platform::TextFormat> shownFormat_;
  bool hovered_ = false, selected_ = false;
};

class List : public UIComponent {
 public:
  // Without a style a new default one is made.
  explicit List(UIStylePtr style = nullptr);
  ~List() override;
  void destroy() override;
  void setStyle(UIStylePtr style) override;

  int rowHeight() const { return style_ ? style_->cellHeight : 0; }
  std::shared_ptr<const ListItem> selectedItem() const;
  std::string selectedLabel() const;
  std::string selectedValue() const;
  int selectedIndex() const;
  // An index of a row selects it; any other clears the selection. Sends nothing.
  void setSelectedIndex(int index);

  void addItem(ListItem item);
  void addItems(const std::vector<ListItem>& items);
  // Destroys every row, brings the pane back to the top and clears the selection.
  void removeAll();

  int numRows() const { return rows_ ? rows_->numChildren() : 0; }
  std::shared_ptr<ListCell> row(int index) const;
  const std::shared_ptr<ScrollPane>& pane() const { return pane_; }
  const std::shared_ptr<platform::Sprite>& rowContainer() const { return rows_; }

 protected:
  void _redraw() override;

 private:
  void appendRow(ListItem item);
  void select(const std::shared_ptr<ListCell>& cell);

  std::shared_ptr<ScrollPane> pane_;
  std::shared_ptr<platform::Sprite> rows_;
  std::shared_ptr<ListCell> selected_;
  platform::ListenerId clickListener_ = 0;
};

class TextInput final : public UIComponent {
 public:
  explicit TextInput(UIStylePtr style);
  void destroy() override;

  // Rich text; each "<br>" breaks a line. Reads back as it was set.
  const std::string& text() const { return text_; }
  void setText(const std::string& text);
  // Gives the stage's keyboard focus to the field, when the input is on the stage.
  void setFocus();
  const std::shared_ptr<platform::TextField>& field() const { return field_; }

 protected:
  void _redraw() override;

 private:
  std::shared_ptr<platform::TextField> field_;
  std::string text_;
  platform::ListenerId fieldListener_ = 0;
};

}  // namespace vintrel::menu
