// Where the backend is and how the application may reach it. Built from the build settings in
// the application; tests build their own and point it at the stand-in backend they started.
#pragma once

#include <string>

namespace orvane::http {

struct BackendConfig {
  std::string base_url;         // e.g. "https://project.example.co", no trailing slash
  std::string publishable_key;  // sent as "apikey" with every backend request
  // PEM roots trusted beside the built-in list (development and test builds only).
  std::string extra_roots_pem;

  // False when the URL or the key is missing: the application then asks for a backend project.
  bool connected() const { return !base_url.empty() && !publishable_key.empty(); }
};

// ORVANE_BACKEND_URL, ORVANE_PUBLISHABLE_KEY and the content of ORVANE_EXTRA_ROOTS_PEM: in a
// developer build, its development endpoints.
BackendConfig backend_config_from_build_settings();

// A developer build's production endpoints: ORVANE_PRODUCTION_BACKEND_URL and
// ORVANE_PRODUCTION_PUBLISHABLE_KEY, trusted by the built-in roots alone. Empty elsewhere.
BackendConfig production_backend_config_from_build_settings();

}  // namespace orvane::http
