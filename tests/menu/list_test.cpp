// The list, its rows and the text input, through the display tree and rendered frames.
#include "menu/ui/list.h"
#include "menu_fixture.h"

using namespace vintrel;
using namespace vintrel::menu;
using vintrel::testing::Counter;
using vintrel::testing::MenuKit;

namespace {

// Drives the list, its rows and the text input on a real stage, reading results from the objects
// and from rendered pixels. The fixture's helper builds a list of five rows at a known place, and
// a second helper turns a row number into a stage point for the pointer and pixel calls. With the
// default style, the middle of row 2 is at y = 100 + 1 + 140 + 35 = 276.
struct Lists : MenuKit {
  std::shared_ptr<List> list;
  // The width is set before the rows are added because a row keeps the width it got then: 400 less
  // a one-pixel border on each side gives 398.
  void five(UIStylePtr style = nullptr) {
    list = std::make_shared<List>(style);
    list->setPosition(100, 100);
    list->setWidth(400);
    list->setHeight(380);
    stage().addChild(list);
    for (int i = 0; i < 5; ++i) list->addItem(ListItem("Slot " + std::to_string(i), std::to_string(i)));
  }
  // A point of row i, on its right side (away from the text).
  platform::Point onRow(int i, double y = 35) { return {100 + 1 + 380, 100 + 1 + 70.0 * i + y}; }
};

TEST_F(Lists, RowsStackByTheirDrawnHeightInsideTheBorder) {
  five();
  EXPECT_EQ(list->pane()->x(), 1);
  EXPECT_EQ(list->pane()->y(), 1);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(list->row(i)->y(), 70 * i);
    EXPECT_EQ(list->row(i)->width(), 398);
  }
  EXPECT_EQ(list->rowHeight(), 70);
  list->setWidth(600);
  EXPECT_EQ(list->row(0)->width(), 398) << "rows keep their width";
}

TEST_F(Lists, RowColoursFollowHoverAndSelection) {
  five();
  EXPECT_EQ(pixel(onRow(0).x, onRow(0).y), 0xFFFFFFu);
  // Offset 69 is the last pixel line of a 70-pixel row. The band is drawn there and not at the top
  // of the next row, so neighbours are parted by a single band.
  EXPECT_EQ(pixel(onRow(0).x, onRow(0, 69).y), 0x68A5DEu) << "bottom band";
  EXPECT_EQ(pixel(onRow(1).x, onRow(1, 0).y), 0xFFFFFFu) << "no top band";
  EXPECT_EQ(pixel(100, 200), 0x68A5DEu) << "list border";
  move(onRow(1).x, onRow(1).y);
  EXPECT_EQ(pixel(onRow(1).x, onRow(1).y), 0xDDEBF9u);
  // No move comes before this press, yet row 1 loses its hover colour: the press itself carries
  // the pointer to row 2.
  press(onRow(2).x, onRow(2).y);
  release(onRow(2).x, onRow(2).y);
  EXPECT_EQ(pixel(onRow(1).x, onRow(1).y), 0xFFFFFFu);
  EXPECT_EQ(pixel(onRow(2).x, onRow(2).y), 0xBED9F3u) << "selected and hovered";
  move(onRow(4).x, onRow(4).y);
  EXPECT_EQ(pixel(onRow(2).x, onRow(2).y), 0xBED9F3u) << "selected";
  EXPECT_EQ(pixel(onRow(4).x, onRow(4).y), 0xDDEBF9u);
}

TEST_F(Lists, AClickSelectsBeforeTheUsersListenerAndRepeatsItsEvent) {
  five();
  Counter changes(*list, "change");
  // Starts at a value the list does not report, so a listener that never ran can't be mistaken for
  // "nothing selected", which is -1.
  int seen = -2;
  list->on(platform::MouseEvent::CLICK, [&](platform::Event&) { seen = list->selectedIndex(); });
  // The second round clicks the row that is already selected and still expects another change
  // event.
  for (int round = 1; round <= 2; ++round) {
    press(onRow(2).x, onRow(2).y);
    release(onRow(2).x, onRow(2).y);
    EXPECT_EQ(changes.count, round);
  }
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(list->selectedLabel(), "Slot 2");
  EXPECT_EQ(list->selectedValue(), "2");
  EXPECT_TRUE(list->row(2)->selected());
  // 5 is one past the last row. Row 2 is selected again before each bad index, so there is a
  // selection to clear.
  for (int bad : {5, -1}) {
    list->setSelectedIndex(2);
    list->setSelectedIndex(bad);
    EXPECT_EQ(list->selectedIndex(), -1);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(list->row(i)->selected());
  }
  EXPECT_EQ(changes.count, 2) << "setting the index sends nothing";
  list->setSelectedIndex(3);
  list->removeAll();
  EXPECT_EQ(list->numRows(), 0);
  EXPECT_EQ(list->selectedIndex(), -1);
  EXPECT_FALSE(list->selectedItem());
  EXPECT_EQ(list->selectedLabel(), "");
  EXPECT_EQ(list->selectedValue(), "");
}

TEST_F(Lists, ATwoLineLabelIsCentredAndRaisedByTwoPixels) {
  five();
  list->addItem(ListItem("Celda<br>12/03/2024 - 10:00:00PM"));
  auto row = list->row(5);
  EXPECT_EQ(row->field()->numLines(), 2);
  // 35 is half the row height. A text height of 41, for example, would give floor(35 - 20.5) - 2 =
  // 12.
  EXPECT_EQ(row->field()->y(), std::floor(35 - row->field()->textHeight() / 2) - 2);
  EXPECT_EQ(row->field()->x(), 5);
}

TEST_F(Lists, TheTextInputReadsBackWhatWasSet) {
  auto input = std::make_shared<TextInput>(std::make_shared<UIStyle>());
  input->setWidth(400);
  stage().addChild(input);
  input->setText("Barra de la posada<br>12/03/2024 - 10:00:00PM");
  EXPECT_EQ(input->text(), "Barra de la posada<br>12/03/2024 - 10:00:00PM");
  EXPECT_EQ(input->field()->numLines(), 2);
  EXPECT_EQ(input->field()->y(), 0);
  EXPECT_EQ(input->field()->height(), 70);
  // The field is 10 narrower than the input and fills the full 70 of height from the top, unlike a
  // row's label, which is centred.
  EXPECT_EQ(input->field()->width(), 390);
  EXPECT_EQ(input->field()->type(), platform::TextFieldType::Dynamic);
  input->setFocus();
  EXPECT_EQ(stage().focus(), input->field().get());
  auto off = std::make_shared<TextInput>(std::make_shared<UIStyle>());
  off->setFocus();
  EXPECT_EQ(stage().focus(), input->field().get()) << "an input off the stage takes no focus";
  // The read-back text shows the same two lines as a row's label.
  auto rows = std::make_shared<List>();
  rows->addItem(ListItem(input->text()));
  EXPECT_EQ(rows->row(0)->field()->text(), input->field()->text());
}

TEST_F(Lists, RowsAndListsFollowTheSharedStyle) {
  auto style = std::make_shared<UIStyle>();
  style->cellHeight = 40;
  five(style);
  EXPECT_EQ(list->row(1)->y(), 40);
  style->listBgColor = 0x112233;
  list->setHeight(380);
  // Five rows of 40 end at 200 inside the list, so offset 300 lies below them and shows the list's
  // own background, taken from the style object changed after the list was built.
  EXPECT_EQ(pixel(110, 100 + 1 + 300), 0x112233u);
}

}  // namespace
