/*
 * Fills an actor's fields from its element's attributes and sends "updateDisplay" whenever its
 * response or inventory id is written, even with the value it already had.
 */
#include "player/model/actor.h"

#include "utils/xml_util.h"

namespace vintrel::model {

Actor::Actor(std::string id) : DataModel(std::move(id)) {}

std::shared_ptr<Actor> Actor::create(std::string id) { return std::make_shared<Actor>(std::move(id)); }

void Actor::parse(const platform::XmlRef& element) {
  utils::AttributeFields fields{{"asset", &_asset},         {"regX", &_regX},
                                {"regY", &_regY},           {"response", &_response},
                                {"inventory", &_inventory}, {"subtitle", &_subtitleColor}};
  utils::XmlUtil::parseAttributes(element.node, fields);
  DataModel::parse(element);
}

// GameModel listens for this notice on the current actor and takes both ids over from it.
void Actor::setResponse(const std::string& id) {
  _response = id;
  update();
}

void Actor::setInventory(const std::string& id) {
  _inventory = id;
  update();
}

}  // namespace vintrel::model
