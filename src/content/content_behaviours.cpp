#include "content/content_behaviours.h"

#include "content/credits.h"
#include "content/fire_hosts.h"

namespace vintrel::content {

void defineContentBehaviours() {
  defineFireBehaviours();
  defineCreditsBehaviours();
}

}  // namespace vintrel::content
