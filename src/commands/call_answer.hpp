#pragma once
// The one answer of one command call. Whatever path a call takes, the page
// gets exactly one answer: the first resolve or reject goes through, later
// ones are ignored, and a call dropped without any answer (its task discarded
// by a stopping pool, say) is answered with a failure when the last copy of
// this goes away.

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "platform/webview_host.hpp"

namespace pdv::commands {

inline constexpr std::string_view kDroppedCallText = "the command ended without an answer";

class CallAnswer {
 public:
  explicit CallAnswer(std::shared_ptr<platform::Responder> responder) : state_(std::make_shared<State>(std::move(responder))) {}

  // Each returns false when the call was already answered.
  bool resolve(std::string result_json) const;
  bool resolve_text(std::string text) const;
  bool reject(std::string message) const;
  bool answered() const { return state_->answered.load(); }

 private:
  struct State {
    explicit State(std::shared_ptr<platform::Responder> responder) : responder(std::move(responder)) {}
    ~State();
    std::shared_ptr<platform::Responder> responder;
    std::atomic<bool> answered{false};
  };
  std::shared_ptr<State> state_;
};

}  // namespace pdv::commands
