/*
 * Settles one call through an atomic flag shared by every copy of the answer. Whoever flips the
 * flag first owns the responder; the destructor of the shared state uses the same flag.
 */
#include "commands/call_answer.hpp"

namespace pdv::commands {

bool CallAnswer::resolve(std::string result_json) const {
  // The exchange tests and sets in one step, so of two racing threads just one sees false. A null
  // responder still uses up the answer and gives true.
  if (state_->answered.exchange(true)) return false;
  if (state_->responder) state_->responder->resolve(std::move(result_json));
  return true;
}

bool CallAnswer::resolve_text(std::string text) const {
  if (state_->answered.exchange(true)) return false;
  if (state_->responder) state_->responder->resolve_text(std::move(text));
  return true;
}

bool CallAnswer::reject(std::string message) const {
  if (state_->answered.exchange(true)) return false;
  if (state_->responder) state_->responder->reject(std::move(message));
  return true;
}

CallAnswer::State::~State() {
  if (!answered.exchange(true) && responder) {
    // An exception leaving a destructor would end the process.
    try {
      responder->reject(std::string(kDroppedCallText));
    } catch (...) {
      // Nothing more can be done for a call whose host is gone.
    }
  }
}

}  // namespace pdv::commands
