/*
 * Gathers the separate define functions of the content code into one call that runs them in turn.
 */
#include "content/content_behaviours.h"

#include "content/clip_program.h"
#include "content/confession.h"
#include "content/credits.h"
#include "content/fire_hosts.h"

namespace vintrel::content {

void defineContentBehaviours() {
  defineClipPrograms();
  defineFireBehaviours();
  defineCreditsBehaviours();
  defineConfessionBehaviours();
}

}  // namespace vintrel::content
