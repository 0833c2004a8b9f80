// Rich text: parsing, normalising, reading back and editing never crash and round-trip.
#include <cstdint>
#include <string>
#include "platform/text_field.h"
using namespace vintrel::platform;
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first two bytes are settings, and the HTML starts at the third.
  if (size < 2) return 0;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto f = TextField::create();
  unsigned flags = data[0];
  f->setWordWrap(flags & 1); f->setMultiline(flags & 2); f->setCondenseWhite(flags & 4);
  f->setAutoSize(static_cast<TextFieldAutoSize>((flags >> 3) & 3));
  f->setType(TextFieldType::Input);
  // Widths run from 10 to 265 and heights from 5 to 68, so the field is never without area.
  f->setSize(10 + data[1], 5 + (data[1] >> 2));
  f->setHtmlText(in.substr(2));
  std::string h = f->htmlText();
  // Markup read back from one field must give a second field the same text and the same markup
  // again.
  auto g = TextField::create(); g->setHtmlText(h);
  if (g->text() != f->text()) __builtin_trap();
  if (g->htmlText() != h) __builtin_trap();
  (void)f->numLines(); (void)f->maxScrollV(); f->setScrollV(3); (void)f->bottomScrollV();
  for (int i = 0; i < f->numLines(); ++i) (void)f->getLineText(i);
  // edits
  for (size_t i = 2; i < size && i < 40; ++i) {
    // Remainders 0 to 8 pick a key, and 9 to 11 insert up to three bytes of the input as typed
    // text.
    unsigned k = data[i] % 12;
    static const unsigned keys[] = {8, 46, 37, 39, 36, 35, 38, 40, 13};
    if (k < 9) f->handleKeyDown(keys[k], data[i] & 0x10, data[i] & 0x20);
    else f->handleTextInput(in.substr(i, 3));
  }
  (void)f->getCharIndexAtPoint(data[1], data[1] / 2.0);
  return 0;
}
