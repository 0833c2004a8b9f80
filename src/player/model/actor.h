#pragma once
// A playable character of the global game file: its clip, image offset, subtitle colour, and
// the ids of its inventory and default-response set.
#include <cstdint>
#include <memory>
#include <string>

#include "player/model/data_model.h"

namespace vintrel::model {

class Actor : public DataModel {
 public:
  explicit Actor(std::string id = "");
  static std::shared_ptr<Actor> create(std::string id = "");

  void parse(const platform::XmlRef& element) override;

  const std::string& asset() const { return _asset; }
  std::int32_t regX() const { return _regX; }
  std::int32_t regY() const { return _regY; }
  std::uint32_t subtitleColor() const { return _subtitleColor; }
  // Writing either sends "updateDisplay"; the values are not kept in the game state.
  const std::string& response() const { return _response; }
  void setResponse(const std::string& id);
  const std::string& inventory() const { return _inventory; }
  void setInventory(const std::string& id);

 private:
  std::string _asset;
  std::int32_t _regX = 0;
  std::int32_t _regY = 0;
  std::string _response;
  std::string _inventory;
  std::uint32_t _subtitleColor = 0;
};

}  // namespace vintrel::model
