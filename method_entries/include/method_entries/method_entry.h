// What a channel entry returns, what a row of a plug-in's method table holds
// besides it, and the table's one lookup. Header-only, with Flutter's types:
// only the plug-ins include it.
#ifndef METHOD_ENTRIES_METHOD_ENTRY_H_
#define METHOD_ENTRIES_METHOD_ENTRY_H_

#include <flutter/encodable_value.h>
#include <flutter/method_result.h>

#include <cstddef>
#include <string>
#include <utility>

namespace method_entries {

// Holds an error as the interface hears it: a code and a message.
struct EntryError {
  const char* code;
  const char* message;
};

// Holds what an entry answers. The guard gives the answer; an entry never
// holds the call's result.
class Outcome {
 public:
  // Returns the outcome that answers value. When that answer cannot be
  // given, the call has failed: the guard runs the row's cleanup and gives
  // its failure answer.
  static Outcome Success(flutter::EncodableValue value) {
    return Outcome(Kind::kSuccess, std::move(value), std::string(), std::string());
  }
  // Returns the outcome that answers true if succeeded, otherwise error.
  static Outcome SuccessOr(bool succeeded, const EntryError& error) {
    return succeeded ? Success(flutter::EncodableValue(true)) : Error(error);
  }
  // Returns the outcome that answers true for work that is done and stays
  // done: when that answer cannot be given, the guard tries true once more
  // and nothing is undone.
  static Outcome Done() {
    return Outcome(Kind::kDone, flutter::EncodableValue(true), std::string(), std::string());
  }
  // Returns the outcome that answers the error code and message.
  static Outcome Error(std::string code, std::string message) {
    return Outcome(Kind::kError, flutter::EncodableValue(), std::move(code), std::move(message));
  }
  static Outcome Error(const EntryError& error) { return Error(error.code, error.message); }

  // Returns true if this outcome was made by Done.
  bool done() const { return kind_ == Kind::kDone; }

  // Gives the answer through result. Throws when it cannot be given (memory
  // ran out while the wrapper encoded it), and then nothing was sent.
  void AnswerTo(flutter::MethodResult<flutter::EncodableValue>& result) const {
    if (kind_ == Kind::kError) {
      result.Error(code_, message_);
    } else {
      result.Success(value_);
    }
  }

 private:
  enum class Kind { kSuccess, kDone, kError };

  Outcome(Kind kind, flutter::EncodableValue value, std::string code, std::string message)
      : kind_(kind),
        value_(std::move(value)),
        code_(std::move(code)),
        message_(std::move(message)) {}

  Kind kind_;
  flutter::EncodableValue value_;  // of a success
  std::string code_;               // of an error
  std::string message_;            // of an error
};

// Returns kError as an outcome; a row names ErrorAnswer<kError> as its
// failure answer.
template <const EntryError& kError>
Outcome ErrorAnswer() {
  return Outcome::Error(kError);
}

// Tells the guard how far a running entry got.
class EntryProgress {
 public:
  // Marks that from here on the entry changes state that a failure must put
  // right: if the call fails after this, the row's cleanup runs before its
  // failure answer.
  void ChangesState() { changes_state_ = true; }
  bool changes_state() const { return changes_state_; }

 private:
  bool changes_state_ = false;
};

// Holds one row of a plug-in's method table. A row is written with the maker
// that says what kind of method it is (Plain, WithCleanup, WithAfterAnswer),
// so that it reads without counting fields.
template <typename Plugin>
struct MethodEntry {
  using Run = Outcome (*)(Plugin& plugin, const flutter::EncodableValue* argument,
                          EntryProgress& progress);
  using FailureAnswer = Outcome (*)();
  using Cleanup = void (*)(Plugin& plugin);
  using AfterAnswer = void (*)(Plugin& plugin) noexcept;

  // Returns the row of a method that leaves nothing to put right: a call that
  // fails part-way gets failure_answer's answer.
  static constexpr MethodEntry Plain(const char* method, Run entry, FailureAnswer failure_answer) {
    return {method, entry, failure_answer, nullptr, nullptr};
  }
  // Returns the row of a method that may leave state half-changed: a call
  // that fails part-way, once the entry said it changes state, runs put_right
  // before failure_answer's answer.
  static constexpr MethodEntry WithCleanup(const char* method, Run entry,
                                           FailureAnswer failure_answer, Cleanup put_right) {
    return {method, entry, failure_answer, put_right, nullptr};
  }
  // Returns the row of a method with work that must wait until its answer
  // has gone out: after_answer runs then, and only then.
  static constexpr MethodEntry WithAfterAnswer(const char* method, Run entry,
                                               FailureAnswer failure_answer,
                                               AfterAnswer after_answer) {
    return {method, entry, failure_answer, nullptr, after_answer};
  }

  // Names the method, compared byte for byte.
  const char* name;
  // Checks the argument (null when the call has none), does the work and
  // returns what to answer. It throws only when memory runs out.
  Run run;
  // Returns the answer of a call that failed part-way (run threw, or its
  // answer could not be given).
  FailureAnswer failure;
  // Puts right what a failed call may have left half-changed, once the entry
  // said it changes state; null when nothing needs it.
  Cleanup cleanup;
  // Runs once run's own answer has been given, and throws nothing: that
  // answer is out, so no failure answer may follow. Null when nothing needs
  // it.
  AfterAnswer answered;
};

// Returns the first row of table whose name equals method_name byte for
// byte, or null.
template <typename Entry, std::size_t kCount>
const Entry* FindMethodEntry(const Entry (&table)[kCount], const std::string& method_name) {
  for (const Entry& entry : table) {
    if (method_name == entry.name) return &entry;
  }
  return nullptr;
}

}  // namespace method_entries

#endif  // METHOD_ENTRIES_METHOD_ENTRY_H_
