// The channel handler's one guard: it runs the entry a call names and gives
// every answer. Flutter's client wrapper catches nothing that a handler
// throws, so nothing leaves here; only running out of memory throws, in an
// entry or in the wrapper while it encodes an answer.
//
// What a call hears:
//
//   | the call                                  | its answer                         |
//   |-------------------------------------------|------------------------------------|
//   | a name no row has                         | not implemented                    |
//   | ... and not implemented cannot be given   | the fallbacks' unknown-name error, |
//   |                                           | or nothing                         |
//   | a row's entry returns                     | its outcome                        |
//   | the entry, or its answer, throws          | the row's failure answer           |
//   | ... after the entry said it changes state | cleanup, then the failure answer   |
//   | ... and the failure answer cannot be      | not implemented when the fallbacks |
//   |   given either                            | say so, or nothing                 |
//   | a Done whose answer cannot be given       | true once more, nothing undone     |
//
// "Nothing" leaves the call to the wrapper's result, which ends it
// unanswered. The fallbacks matter only once memory has run out twice within
// one call, and each plug-in keeps what it answered there before the guard was
// shared, as its allocation sweep pins it: mvutils follows a failed failure
// answer with not implemented; edgedock answers a name it cannot even look up
// with its one error, snapping_failed; taskdeck leaves both to the wrapper.
#ifndef METHOD_ENTRIES_GUARDED_CALL_H_
#define METHOD_ENTRIES_GUARDED_CALL_H_

#include <flutter/encodable_value.h>
#include <flutter/method_call.h>
#include <flutter/method_result.h>

#include <cstddef>

#include "method_entries/method_entry.h"

namespace method_entries {

// Holds what a plug-in's guard answers where the table above says
// "fallbacks", made by the maker that names the choice.
struct GuardFallbacks {
  // Returns the fallbacks that answer nothing more.
  static constexpr GuardFallbacks LeaveToTheWrapper() { return {nullptr, false}; }
  // Returns the fallbacks that follow a failure answer that could not be
  // given with not implemented.
  static constexpr GuardFallbacks NotImplementedAfterAFailure() { return {nullptr, true}; }
  // Returns the fallbacks that answer error for a name no row has when not
  // implemented could not be given.
  static constexpr GuardFallbacks ErrorForAnUnknownName(const EntryError& error) {
    return {&error, false};
  }

  // Names the error to answer when not implemented, for a name no row has,
  // cannot be given; null answers nothing.
  const EntryError* unknown_failure;
  // Makes the guard answer not implemented when a row's failure answer
  // cannot be given either; it carries nothing, so it is the answer most
  // likely to go out, but it too may fail, and then nothing is answered.
  bool not_implemented_after_failure;
};

// Gives an answer and lets nothing escape.
template <typename Answer>
void TryToAnswer(Answer answer) noexcept {
  try {
    answer();
  } catch (...) {
  }
}

// Runs the row of table that the call names and gives its outcome, or
// answers not implemented. When the call fails part-way, the row's cleanup
// (if the entry changed state) and its failure answer follow; a Done whose
// answer could not be given is answered true once more instead. The wrapper
// drops an answer after one that went out, so the call is answered once.
template <typename Plugin, std::size_t kCount>
void AnswerCall(const MethodEntry<Plugin> (&table)[kCount], const GuardFallbacks& fallbacks,
                Plugin& plugin, const flutter::MethodCall<flutter::EncodableValue>& method_call,
                flutter::MethodResult<flutter::EncodableValue>& result) noexcept {
  const MethodEntry<Plugin>* entry = nullptr;
  try {
    entry = FindMethodEntry(table, method_call.method_name());
    if (entry == nullptr) {
      result.NotImplemented();
      return;
    }
  } catch (...) {
    if (const EntryError* failure = fallbacks.unknown_failure) {
      TryToAnswer([&result, failure] { result.Error(failure->code, failure->message); });
    }
    return;
  }
  EntryProgress progress;
  bool done = false;
  try {
    const Outcome outcome = entry->run(plugin, method_call.arguments(), progress);
    done = outcome.done();
    outcome.AnswerTo(result);
    if (entry->answered != nullptr) entry->answered(plugin);
    return;
  } catch (...) {
  }
  if (done) {
    TryToAnswer([&result] { result.Success(flutter::EncodableValue(true)); });
    return;
  }
  try {
    if (progress.changes_state() && entry->cleanup != nullptr) entry->cleanup(plugin);
    entry->failure().AnswerTo(result);
    return;
  } catch (...) {
  }
  if (fallbacks.not_implemented_after_failure) TryToAnswer([&result] { result.NotImplemented(); });
}

}  // namespace method_entries

#endif  // METHOD_ENTRIES_GUARDED_CALL_H_
