/*
 * Fills one record of texts per language by plain assignment in the constructors, and looks a text
 * up by the name of its field. The lookup expands the same key list that declares the fields, so a
 * key added to the list becomes a field and a searchable name together. Its text must still be
 * assigned in both constructors, or it stays empty in that language.
 */
#include "menu/format/label_text.h"

namespace vintrel::menu {

// Compares the name with the keys one by one in list order. The pointer aims into this record and
// is valid only as long as the record lives. A key whose text is empty, such as quitStatus, still
// gives a non-null pointer, so null means an unknown name and not an empty text.
const std::string* LabelText::find(std::string_view key) const {
// #k makes the key into the string to compare with, while &k is the address of the field itself:
// "doneButton" on the English record gives the address of the string holding "Done".
#define VINTREL_MENU_LABEL_FIND(k) \
  if (key == #k) return &k;
  VINTREL_MENU_LABEL_KEYS(VINTREL_MENU_LABEL_FIND)
#undef VINTREL_MENU_LABEL_FIND
  return nullptr;
}

LabelTextEnglish::LabelTextEnglish() {
  loadHeader = "Load Game";
  saveHeader = "Save Game";
  optionsHeader = "Game Options";
  helpHeader = "Credits";
  legalHeader = "License Agreement";
  continueButton = "Continue Game";
  resumeButton = "Resume Game";
  newButton = "New Game";
  loadButton = "Load Game";
  saveButton = "Save Game";
  optionsButton = "Options";
  helpButton = "Credits";
  quitButton = "Quit";
  doneButton = "Done";
  confirmButton = "Okay";
  cancelButton = "Cancel";
  legalButton = "Continue";
  musicVolumeControl = "Music volume";
  fxVolumeControl = "SoundFx volume";
  voiceVolumeControl = "Voice volume";
  voiceToggleControl = "Enable voices";
  subtitleSpeedControl = "Subtitle speed";
  subtitleToggleControl = "Enable subtitles";
  fullscreenControl = "Display full screen";
  graphicsQualityControl = "Graphics quality";
  legalConfirmControl = "I have read and do agree to all terms.";
  newGameConfirm = "Are you sure you want to start a new game?";
  loadGameConfirm = "Are you sure you want to load a game?";
  saveGameConfirm = "Overwrite existing game data?";
  quitConfirm = "Are you sure you want to quit?";
  newGameStatus = "Starting new game...";
  loadGameStatus = "Loading game...";
  saveGameStatus = "Saving...";
  quitStatus = "";
  fullScreenOff = "OFF";
  fullScreenCenter = "CENTER";
  fullScreenFull = "FULL";
  graphicsQualityHigh = "HIGH";
  graphicsQualityFast = "FAST";
}

LabelTextSpanish::LabelTextSpanish() {
  loadHeader = "Cargar Juego";
  saveHeader = "Guardar Juego";
  optionsHeader = "Opciones";
  helpHeader = "Creditos";
  legalHeader = "Acuerdo de Licencia";
  continueButton = "Continuar Juego";
  resumeButton = "Reanudar Juego";
  newButton = "Nuevo Juego";
  loadButton = "Cargar Juego";
  saveButton = "Guardar Juego";
  optionsButton = "Opciones";
  helpButton = "Creditos";
  quitButton = "Salir";
  doneButton = "OK";
  confirmButton = "Aceptar";
  cancelButton = "Cancelar";
  legalButton = "Continuar";
  musicVolumeControl = "Volumen de Musica";
  fxVolumeControl = "Volumen de Efectos";
  voiceVolumeControl = "Volumen de Voz";
  voiceToggleControl = "Activar Voces";
  subtitleSpeedControl = "Velocidad de Textos";
  subtitleToggleControl = "Activar Subtítulos";
  fullscreenControl = "Mostrar Pantalla Completa";
  graphicsQualityControl = "Calidad de gráficos";
  legalConfirmControl = "He leído y acepto todos los términos.";
  // New, load and save share one sentence here, unlike in English, so the text alone does not tell
  // which action is being confirmed.
  newGameConfirm = "La partida anterior se perdera";
  loadGameConfirm = "La partida anterior se perdera";
  saveGameConfirm = "La partida anterior se perdera";
  quitConfirm = "Este juego me ha ganado. Me rindo.";
  newGameStatus = "Iniciando nuevo juego...";
  loadGameStatus = "Cargando juego...";
  saveGameStatus = "Guardando...";
  quitStatus = "";
  // From here on the words equal the English ones, so a language change leaves them as they are.
  fullScreenOff = "OFF";
  fullScreenCenter = "CENTER";
  fullScreenFull = "FULL";
  graphicsQualityHigh = "HIGH";
  graphicsQualityFast = "FAST";
}

}  // namespace vintrel::menu
