/*
 * Turns a callback outcome into the full HTTP/1.1 response text: answer_for picks the status line
 * and message, and callback_response wraps the message in a fixed HTML page and puts headers in
 * front whose Content-Length is that page's byte count.
 */
#include "desktop/account/callback_page.h"

#include <string_view>

namespace orvane::account {
namespace {

struct Answer {
  std::string_view status;
  std::string_view message;
};

Answer answer_for(const CallbackOutcome& outcome) {
  if (std::holds_alternative<CallbackReceived>(outcome)) {
    return {"200 OK", "Google sign-in received. Return to orvane to finish."};
  }
  if (std::holds_alternative<CallbackRefused>(outcome)) {
    return {"200 OK", "Sign-in cancelled. Return to orvane to try again."};
  }
  // Every outcome that is neither received nor refused, that is not found, gets the 404.
  return {"404 Not Found", "Not found."};
}

}  // namespace

std::string callback_response(const CallbackOutcome& outcome) {
  const Answer answer = answer_for(outcome);
  const std::string page =
      "<!doctype html><html lang=\"en\"><meta charset=\"utf-8\"><title>orvane</title>"
      "<h1>orvane</h1><p>" +
      std::string(answer.message) + "</p></html>";
  // The Connection: close header agrees with the listener, which closes each connection after
  // writing one answer.
  return "HTTP/1.1 " + std::string(answer.status) +
         "\r\n"
         "Content-Type: text/html; charset=utf-8\r\n"
         "Content-Length: " +
         std::to_string(page.size()) +
         "\r\n"
         "Cache-Control: no-store\r\n"
         "Referrer-Policy: no-referrer\r\n"
         "Content-Security-Policy: default-src 'none'; frame-ancestors 'none'\r\n"
         "X-Content-Type-Options: nosniff\r\n"
         "Connection: close\r\n"
         "\r\n" +
         page;
}

}  // namespace orvane::account
