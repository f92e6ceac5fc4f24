#include "brimlo/util/helper_thread.h"

namespace brimlo {

namespace {
// Trivially destructible, so safe on the helper threads themselves.
thread_local bool helperThread = false;
}  // namespace

bool onEngineHelperThread() noexcept { return helperThread; }

void detail::markEngineHelperThread() noexcept { helperThread = true; }

}  // namespace brimlo
