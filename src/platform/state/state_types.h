// The state machines' types: the StateMachine and ListProxy components and the standard state
// actions, registered in one explicit list (called by register_engine_types).
#pragma once

namespace p2d {

class Registry;

void register_state_types(Registry& registry);

}  // namespace p2d
