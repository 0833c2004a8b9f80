/*
 * Builds list items and, for the language code "en", swaps Spanish room names inside the label for
 * English ones before it is stored; value and key are kept as given. The table is applied from top
 * to bottom to one working string, so a later entry also searches text that an earlier one put in.
 * Matching is exact, including case and accents, and works anywhere in the label.
 */
#include "menu/ui/list_item.h"

#include <utility>

namespace vintrel::menu {

namespace {
// One replacement step: the text to look for and the text that takes its place.
struct RoomName {
  const char* spanish;
  const char* english;
};
// In this order: each step sees the label as the steps before it left it.
constexpr RoomName kRoomNames[] = {
    {"Almenas de la torre", "Tower battlements"},
    {"Entrada a torre", "Tower gates"},
    {"Campo de entrenamiento", "Training field"},
    {"Celda", "Cell"},
    {"Cocina", "Kitchen"},
    {"Exterior del establo", "Outside the stable"},
    {"Dentro del establo", "Inside the stable"},
    {"Plaza de Tenis", "Tennis Square"},
    {"Aposentos de Corbisk", "Corbisk's chambers"},
    {"Pasillo de carcel", "Jail corridor"},
    {"Pozo", "Well"},
    {"Sala de recepciones", "Throne room"},
    {"Autoguardado", "Auto saved"},
    {"Chimenea", "Fireplace"},
    {"Barra de la posada", "Inn's bar"},
    {"Pasillo de la posada", "Inn's corridor"},
    {"Habitacion de Corbisk", "Corbisk's room"},
    {"Cuadras", "Stables"},
    {"Suite marquesal exterior", "Marquisate suite exterior"},
    {"Suite marquesal interior", "Marquisate suite interior"},
    {"Rio", "River"},
    {"Presa", "Dam"},
    {"Exterior del molino", "Windmill exterior"},
    {"Interior del molino", "Windmill interior"},
    {"Entrada a Pellimoor", "Pellimoor entrance"},
    {"Atracciones de feria", "Fairground attractions"},
    {"Exterior de la iglesia", "Church exterior"},
    {"Altar", "Shrine"},
    {"Sacristia", "Sacristy"},
    {"Coro", "Chorus"},
    {"Cripta", "Crypt"},
    {"Campanario", "Bell tower"},
    {"Fragua", "Forge"},
    {"Campo de justas", "Jousts field"},
    {"Cabaña exterior", "Cottage exterior"},
    {"Cabaña interior", "Cottage interior"},
    {"Entrada al concurso", "Contest entrance"},
    {"Tiendas concursantes", "Contestands tends"},
    {"Tienda de Lady Carmina", "Lady Carmina's tend"},
    {"Tienda de Cubertain", "Cubertain's tend"},
    {"Tienda de Lady Foncis", "Lady Foncis tend"},
    {"Tienda de Lady Hediend", "Lady Hediend's tend"},
    {"Encrucijada", "Crossroads"},
    {"Puente", "Bridge"},
    {"Ninfa", "Nymph"},
    {"Falda de la montaña", "Mountain's slope"},
    {"Entrada a la cueva", "Cave entrance"},
    {"Cumbre", "Summit"},
};
// Adding or removing an entry stops the build until this count is changed with it.
static_assert(sizeof(kRoomNames) / sizeof(kRoomNames[0]) == 48);
}  // namespace

// The code must be exactly "en"; any other string, "EN" included, leaves the label untouched. One
// branch of the choice runs, so the label is moved from once.
ListItem::ListItem(std::string label, std::string value, std::string key, const std::string& language)
    : label_(language == "en" ? englishRoomNames(std::move(label)) : std::move(label)),
      value_(std::move(value)),
      key_(std::move(key)) {}

// An entry replaces its first occurrence at most, and the loop goes on after a hit. "Pozo 3"
// becomes "Well 3", while "Celda, Celda" becomes "Cell, Celda". A label without a known name comes
// back unchanged.
std::string ListItem::englishRoomNames(std::string label) {
  for (const auto& name : kRoomNames) {
    std::string_view spanish(name.spanish);
    auto at = label.find(spanish);
    // The two names may differ in length; that is harmless because the next entry searches again
    // from the start of the label.
    if (at != std::string::npos) label.replace(at, spanish.size(), name.english);
  }
  return label;
}

}  // namespace vintrel::menu
