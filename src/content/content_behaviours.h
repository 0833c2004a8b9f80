#pragma once
// The content code that library symbols bind to: the interpreter of the clips' frame programs,
// and by class name the fire hosts, the credits hosts and the confession cutscene. Defining them
// again is harmless.
namespace vintrel::content {

void defineContentBehaviours();

}  // namespace vintrel::content
