// Filled in with the network policy.
namespace mvutils {}  // namespace mvutils
