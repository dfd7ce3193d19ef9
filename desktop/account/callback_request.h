// The judgement of one request head that reached the sign-in callback listener. Strict on
// purpose: only the exact callback the backend redirects the browser to is taken; anything else
// is "not found" and the listener keeps waiting.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace orvane::account {

// A head is judged over at most this many bytes; longer ones are not found. The browser sends
// every cookie it holds for 127.0.0.1, whatever the port that set it, so local tools of the
// person's own can make a genuine callback's head many kilobytes long.
inline constexpr std::size_t kMaxCallbackHead = 65'536;
inline constexpr std::size_t kMaxAuthorizationCode = 2048;

struct CallbackReceived {
  std::string code;  // 1 to 2048 bytes, no control characters
};
struct CallbackRefused {};  // the redirect reported an error: sign-in was refused or abandoned
struct CallbackNotFound {};

using CallbackOutcome = std::variant<CallbackReceived, CallbackRefused, CallbackNotFound>;

// `head` is every byte read from the connection. Received only for a valid UTF-8 head of at
// most kMaxCallbackHead bytes holding CR LF CR LF, whose request line is exactly "GET", a target
// starting with "/" and "HTTP/1.1", with one Host line equal to `loopback_address`, whose target
// resolves under http://<loopback_address> to `callback_path` without a fragment, and whose
// query has no "error" or "error_code" (refused) and exactly one usable "code".
CallbackOutcome judge_callback_request(std::string_view head, std::string_view loopback_address,
                                       std::string_view callback_path);

}  // namespace orvane::account
