#pragma once
// The scene extras that library symbols bind to by class name: the fire hosts, the credits hosts
// and the confession cutscene. Defining them again is harmless.
namespace vintrel::content {

void defineContentBehaviours();

}  // namespace vintrel::content
