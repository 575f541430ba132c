// The one way the plug-ins drop a result on purpose.
#ifndef PLATFORM_BEST_EFFORT_H_
#define PLATFORM_BEST_EFFORT_H_

namespace platform {

// Marks a step whose failure the operation goes past on purpose: the step
// has logged what failed, or its failure shows elsewhere, and the
// operation's own outcome does not depend on it. Each call says beside it
// why that is so. Takes any result: a status the compiler refuses to drop
// silently ([[nodiscard]]) as well as an HRESULT.
template <typename Result>
constexpr void BestEffort(const Result& /*result*/) {}

}  // namespace platform

#endif  // PLATFORM_BEST_EFFORT_H_
