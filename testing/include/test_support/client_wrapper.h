// Which C++ client wrapper the plug-ins under test were built on: ours
// (host_bridge/) or Flutter's own, from a Flutter app's ephemeral folder.
// HOST_BRIDGE_IS_THE_WRAPPER comes with the target host_bridge, which every
// test that includes this links.
#ifndef TESTING_TEST_SUPPORT_CLIENT_WRAPPER_H_
#define TESTING_TEST_SUPPORT_CLIENT_WRAPPER_H_

namespace test_support {

// Running out of memory in the wrapper's own steps before a handler has its
// call (the reply, the result, decoding) is answered with the empty answer
// by ours. Flutter's lets the exception unwind into the engine, which a real
// app does not survive, and no plug-in code has run that could prevent it:
// allocation tests on Flutter's wrapper start with the handler's own steps.
inline constexpr bool kWrapperAnswersItsOwnFailures = HOST_BRIDGE_IS_THE_WRAPPER;

}  // namespace test_support

#endif  // TESTING_TEST_SUPPORT_CLIENT_WRAPPER_H_
