/*
 * Answers one request on the application's own scheme: the resolver gets the request path (an
 * empty string when WebKit gives none), and its status, content type, headers and body become the
 * WebKit response. Without a resolver the answer is an empty 404.
 */
#include "platform/shell/asset_scheme.h"

#include <libsoup/soup.h>

namespace orvane::shell::detail {

void answer_asset_request(WebKitURISchemeRequest* request, const AssetResolver& resolver) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  AssetResponse asset;
  if (resolver) {
    asset = resolver(path ? path : "");
  } else {
    asset.status = 404;
  }

  // The body moves onto the heap so the GBytes can borrow its bytes without a copy; the free
  // function deletes the string once the last reference to the bytes is gone.
  auto* body = new std::string(std::move(asset.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(asset.status), nullptr);
  if (!asset.content_type.empty()) {
    webkit_uri_scheme_response_set_content_type(response, asset.content_type.c_str());
  }
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : asset.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Drops the references this function created, after the response has been handed to the request.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace orvane::shell::detail
