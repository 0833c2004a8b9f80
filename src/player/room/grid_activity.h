#pragma once
// The class-wide context that the room presentation sets while it starts a grid node script or
// a room's start position script, so that the script's first commands can ask, through the
// logic language, why they were called and where. startPosition is the start position id given
// to the room display made last.
#include <string>

namespace vintrel::room {

class GridActivity {
 public:
  static inline std::string startPosition;
  static inline bool callingPosition = false;
  static inline bool callingGrid = false;
  static inline int inboundTurn = -1;   // view from the node toward where the puppet came from
  static inline int outboundTurn = -1;  // view from the node toward the next node of the path
  static inline std::string atNodeName;
  static inline std::string fromNodeName;
  static inline std::string toNodeName;

  // The fields of a call (all but startPosition).
  struct Call {
    bool callingPosition = false;
    bool callingGrid = false;
    int inboundTurn = -1;
    int outboundTurn = -1;
    std::string atNodeName;
    std::string fromNodeName;
    std::string toNodeName;
  };
  static Call save();
  static void restore(const Call& call);
  // The call fields back to their defaults (false, false, -1, -1, "", "", "").
  static void clearCall() { restore(Call{}); }
  // Every field, startPosition included, back to its default.
  static void reset();

  // Sets the grid fields for the start of a node script and, when it goes out of scope, puts
  // back what was there before: the defaults, or the context of a start that is still running
  // further up the stack when scripts start each other.
  class GridCall {
   public:
    GridCall(int inbound, int outbound, std::string at, std::string from, std::string to);
    ~GridCall() { restore(_saved); }
    GridCall(const GridCall&) = delete;
    GridCall& operator=(const GridCall&) = delete;

   private:
    Call _saved;
  };

  // The same for a start position script: callingPosition and atNodeName (the position id).
  class PositionCall {
   public:
    explicit PositionCall(std::string positionId);
    ~PositionCall() { restore(_saved); }
    PositionCall(const PositionCall&) = delete;
    PositionCall& operator=(const PositionCall&) = delete;

   private:
    Call _saved;
  };
};

}  // namespace vintrel::room
