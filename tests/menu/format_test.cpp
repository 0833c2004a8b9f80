// The label tables, the format object and the saved-game labels.
#include <gtest/gtest.h>

#include "menu/format/menu_format.h"
#include "menu/ui/list_item.h"
#include "platform/trace.h"

using namespace vintrel;
using namespace vintrel::menu;

namespace {

// Checks the two label tables, the format object that picks between them by language code, the
// styles it hands out and the wording of saved-game rows. The expected table is run key by key
// through the current language's labels, first in English and then in Spanish. Tests of the format
// object construct their own instance and step it through setters, so a later expectation depends
// on the calls above it. The saved-game test needs no format object, because the language is
// passed straight to the list item.
struct Label {
  const char *key, *en, *es;
};
// Texts are compared byte for byte, so accents count, both where they appear and where they don't.
// A row with empty texts, such as quitStatus, still means that the key must be found; it is not
// the same as an unknown key.
const Label kLabels[] = {
    {"loadHeader", "Load Game", "Cargar Juego"},
    {"saveHeader", "Save Game", "Guardar Juego"},
    {"optionsHeader", "Game Options", "Opciones"},
    {"helpHeader", "Credits", "Creditos"},
    {"legalHeader", "License Agreement", "Acuerdo de Licencia"},
    {"continueButton", "Continue Game", "Continuar Juego"},
    {"resumeButton", "Resume Game", "Reanudar Juego"},
    {"newButton", "New Game", "Nuevo Juego"},
    {"loadButton", "Load Game", "Cargar Juego"},
    {"saveButton", "Save Game", "Guardar Juego"},
    {"optionsButton", "Options", "Opciones"},
    {"helpButton", "Credits", "Creditos"},
    {"quitButton", "Quit", "Salir"},
    {"doneButton", "Done", "OK"},
    {"confirmButton", "Okay", "Aceptar"},
    {"cancelButton", "Cancel", "Cancelar"},
    {"legalButton", "Continue", "Continuar"},
    {"musicVolumeControl", "Music volume", "Volumen de Musica"},
    {"fxVolumeControl", "SoundFx volume", "Volumen de Efectos"},
    {"voiceVolumeControl", "Voice volume", "Volumen de Voz"},
    {"voiceToggleControl", "Enable voices", "Activar Voces"},
    {"subtitleSpeedControl", "Subtitle speed", "Velocidad de Textos"},
    {"subtitleToggleControl", "Enable subtitles", "Activar Subtítulos"},
    {"fullscreenControl", "Display full screen", "Mostrar Pantalla Completa"},
    {"graphicsQualityControl", "Graphics quality", "Calidad de gráficos"},
    {"legalConfirmControl", "I have read and do agree to all terms.", "He leído y acepto todos los términos."},
    {"newGameConfirm", "Are you sure you want to start a new game?", "La partida anterior se perdera"},
    {"loadGameConfirm", "Are you sure you want to load a game?", "La partida anterior se perdera"},
    {"saveGameConfirm", "Overwrite existing game data?", "La partida anterior se perdera"},
    {"quitConfirm", "Are you sure you want to quit?", "Este juego me ha ganado. Me rindo."},
    {"newGameStatus", "Starting new game...", "Iniciando nuevo juego..."},
    {"loadGameStatus", "Loading game...", "Cargando juego..."},
    {"saveGameStatus", "Saving...", "Guardando..."},
    {"quitStatus", "", ""},
    {"fullScreenOff", "OFF", "OFF"},
    {"fullScreenCenter", "CENTER", "CENTER"},
    {"fullScreenFull", "FULL", "FULL"},
    {"graphicsQualityHigh", "HIGH", "HIGH"},
    {"graphicsQualityFast", "FAST", "FAST"},
};
// Stops the build when the number of rows here and the number of label keys differ, so a key added
// on one side has to be added on the other. It compares counts; the spelling of each key is tested
// at run time by the lookups below.
static_assert(sizeof(kLabels) / sizeof(kLabels[0]) == LabelText::kKeyCount);

TEST(MenuLabels, EveryKeyInBothTables) {
  MenuFormat format;
  for (const auto& l : kLabels) {
    // An assertion rather than an expectation, because the next line dereferences the result; a
    // missing key has to end the test here.
    ASSERT_TRUE(format.labels().find(l.key)) << l.key;
    EXPECT_EQ(*format.labels().find(l.key), l.en) << l.key;
  }
  // The labels are fetched again from the format for every key, so the loop reads the table of the
  // language just set and not one held from before.
  format.setLanguage("es");
  for (const auto& l : kLabels) EXPECT_EQ(*format.labels().find(l.key), l.es) << l.key;
  EXPECT_FALSE(format.labels().find("nothing"));
  // A bare LabelText has no text in this field; the words come from a language's own table.
  EXPECT_TRUE(LabelText().loadHeader.empty());
}

TEST(MenuLabels, UnknownLanguageCodesLeaveTheLanguage) {
  MenuFormat format;
  EXPECT_EQ(format.language(), "en");
  EXPECT_EQ(format.loadHeader(), "Load Game");
  format.setLanguage("es");
  EXPECT_EQ(format.loadHeader(), "Cargar Juego");
  // The loop starts from Spanish, not from the default English, so that keeping the language can
  // be told from falling back to the default. "EN" shows that codes are matched by case, and the
  // empty code does not reset anything.
  for (const char* code : {"fr", "EN", ""}) {
    format.setLanguage(code);
    EXPECT_EQ(format.language(), "es") << code;
  }
  // The new table starts as a copy of the English words with one field replaced. "fr" was refused
  // in the loop above and is accepted once a table is registered under it.
  auto custom = std::make_shared<LabelTextEnglish>();
  custom->loadHeader = "Charger";
  format.addLanguage("fr", custom);
  format.setLanguage("fr");
  EXPECT_EQ(format.loadHeader(), "Charger");
  EXPECT_EQ(format.quitStatus(), "");
}

TEST(MenuLabels, LegalTextGivesTheLanguagesChildAsItStands) {
  MenuFormat format;
  EXPECT_EQ(format.legalText(), "");
  EXPECT_FALSE(format.hasLegal());
  // One document carries a child per language code. The Spanish child holds its tags as CDATA
  // text, while the English one holds real elements, which must be written back out as markup with
  // &amp; still escaped.
  format.setLegalText(
      "<legal><es><![CDATA[<p><b>Creditos</b></p>]]></es><en><p>By <b>us</b> &amp; friends</p>"
      "</en></legal>");
  EXPECT_TRUE(format.hasLegal());
  EXPECT_EQ(format.legalText(), "<p>By <b>us</b> &amp; friends</p>") << "child elements as markup";
  format.setLanguage("es");
  EXPECT_EQ(format.legalText(), "<p><b>Creditos</b></p>") << "CDATA as it stands";
  // Empty input is ignored and does not clear the stored document, so the Spanish text is still
  // there.
  format.setLegalText("");
  EXPECT_TRUE(format.hasLegal());
  EXPECT_EQ(format.legalText(), "<p><b>Creditos</b></p>");
  {
    // The mismatched closing tag is expected to be reported in the trace. The capture is scoped so
    // that it holds just the lines of this one call.
    platform::TraceCapture trace;
    format.setLegalText("<legal><es>broken</legal>");
    EXPECT_FALSE(trace.lines().empty());
  }
  EXPECT_EQ(format.legalText(), "<p><b>Creditos</b></p>") << "malformed XML keeps what was stored";
  // A well-formed document replaces the stored one as a whole. Spanish is still the language and
  // the new document has no such child, so the result is empty, with no fallback to English.
  format.setLegalText("<legal><en>only English</en></legal>");
  EXPECT_EQ(format.legalText(), "");
}

TEST(MenuLabels, ColourSettersReachBothSharedStyles) {
  MenuFormat format;
  // Held across the setters below, so the later checks through this pointer prove that the style
  // is changed in place.
  auto list = format.listStyle();
  EXPECT_EQ(format.listStyle(), list) << "the style itself, not a copy";
  format.setListBorderColor(0x123456);
  for (const auto& s : {format.listStyle(), format.inputStyle()}) {
    EXPECT_EQ(s->listBorderColor, 0x123456u);
    EXPECT_EQ(s->cellBorderColorTop, 0x123456u);
    EXPECT_EQ(s->cellBorderColorBottom, 0x123456u);
  }
  // One call sets the list's selected and selected-and-hovered colours and also the text input's
  // normal background.
  format.setListCellSelectColor(0xABCDEF);
  EXPECT_EQ(list->cellBgColorSelect, 0xABCDEFu);
  EXPECT_EQ(list->cellBgColorSelectHover, 0xABCDEFu);
  EXPECT_EQ(format.inputStyle()->cellBgColorNormal, 0xABCDEFu);
  EXPECT_EQ(format.listCellSelectColor(), 0xABCDEFu);
  // The two remaining setters affect the list style; the last check shows that the input's hover
  // colour stays as it was.
  format.setListCellColor(0x010203);
  format.setListCellHoverColor(0x040506);
  EXPECT_EQ(list->cellBgColorNormal, 0x010203u);
  EXPECT_EQ(list->cellBgColorHover, 0x040506u);
  EXPECT_EQ(format.inputStyle()->cellBgColorHover, 0xDDEBF9u);
}

// Replacement happens for the exact code "en" and is case-sensitive: "Rio" becomes "River" while
// "rio" stays. Each phrase is replaced once, so "Presa Presa" gives "Dam Presa". The date after
// the line break passes through unchanged.
TEST(SavedGameLabels, EnglishRoomNamesReplaceTheFirstOccurrenceInOrder) {
  struct Case {
    const char *label, *language, *shown;
  } cases[] = {
      {"Autoguardado<br>12/03/2024 - 10:00:00PM", "en", "Auto saved<br>12/03/2024 - 10:00:00PM"},
      {"Autoguardado<br>12/03/2024 - 10:00:00PM", "es", "Autoguardado<br>12/03/2024 - 10:00:00PM"},
      {"Autoguardado<br>12/03/2024 - 10:00:00PM", "", "Autoguardado<br>12/03/2024 - 10:00:00PM"},
      {"Rio", "en", "River"},
      {"Presa Presa", "en", "Dam Presa"},
      {"Tienda de Lady Carmina", "en", "Lady Carmina's tend"},
      {"Tiendas concursantes", "en", "Contestands tends"},
      {"Cabaña interior<br>01/01/2025", "en", "Cottage interior<br>01/01/2025"},
      {"Falda de la montaña", "en", "Mountain's slope"},
      {"rio", "en", "rio"},
      {"Somewhere else", "en", "Somewhere else"},
      {"Celda", "EN", "Celda"},
  };
  for (const auto& c : cases) {
    ListItem item(c.label, "3", "", c.language);
    EXPECT_EQ(item.label(), c.shown) << c.label << " / " << c.language;
    EXPECT_EQ(item.value(), "3");
  }
}

}  // namespace
