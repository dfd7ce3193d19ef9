// Reads JSON lines of [input] or [input, base] and prints, for each, a JSON line with the parsed
// href or null on failure (a base that fails to parse fails the line too).
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/url/url.h"

int main() {
  using nlohmann::json;
  std::string line;
  while (std::getline(std::cin, line)) {
    const json test = json::parse(line);
    std::optional<orvane::url::Url> url;
    if (test.size() < 2) {
      url = orvane::url::parse(test[0].get<std::string>());
    } else if (const auto base = orvane::url::parse(test[1].get<std::string>())) {
      url = orvane::url::parse(test[0].get<std::string>(), &*base);
    }
    std::cout << (url ? json(url->href()) : json(nullptr)).dump() << '\n';
  }
  return 0;
}
