/*
 * Swaps the class-wide call context in and out: a scope object copies the current fields before it
 * overwrites them, so nested starts unwind in reverse order.
 */
#include "player/room/grid_activity.h"

namespace vintrel::room {

GridActivity::Call GridActivity::save() {
  return Call{callingPosition, callingGrid, inboundTurn, outboundTurn, atNodeName, fromNodeName, toNodeName};
}

void GridActivity::restore(const Call& call) {
  callingPosition = call.callingPosition;
  callingGrid = call.callingGrid;
  inboundTurn = call.inboundTurn;
  outboundTurn = call.outboundTurn;
  atNodeName = call.atNodeName;
  fromNodeName = call.fromNodeName;
  toNodeName = call.toNodeName;
}

void GridActivity::reset() {
  startPosition.clear();
  clearCall();
}

GridActivity::GridCall::GridCall(int inbound, int outbound, std::string at, std::string from, std::string to)
    : _saved(save()) {
  callingGrid = true;
  inboundTurn = inbound;
  outboundTurn = outbound;
  atNodeName = std::move(at);
  fromNodeName = std::move(from);
  toNodeName = std::move(to);
}

// _saved is filled before the body runs. The grid fields are left as they are, so inside a grid
// call they still hold that call's values.
GridActivity::PositionCall::PositionCall(std::string positionId) : _saved(save()) {
  callingPosition = true;
  atNodeName = std::move(positionId);
}

}  // namespace vintrel::room
