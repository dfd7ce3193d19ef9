// Text handed to the native layer, which reads NUL-terminated buffers: a text holding a NUL
// would arrive cut short, so it cannot become one, and a caller holding such a text never
// builds the main-thread closure.
#pragma once

#include <optional>
#include <string>

namespace orvane::bridge {

class NativeText {
 public:
  // None when the text holds a NUL.
  static std::optional<NativeText> from(std::string text);

  const char* c_str() const { return text_.c_str(); }
  const std::string& text() const { return text_; }

 private:
  explicit NativeText(std::string text) : text_(std::move(text)) {}

  std::string text_;
};

}  // namespace orvane::bridge
