#include "content/content_behaviours.h"

#include "content/confession.h"
#include "content/credits.h"
#include "content/fire_hosts.h"

namespace vintrel::content {

void defineContentBehaviours() {
  defineFireBehaviours();
  defineCreditsBehaviours();
  defineConfessionBehaviours();
}

}  // namespace vintrel::content
