// The `ulma` scheme: our one host name answered from the embedded table, by the serving rule.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "webview.hpp"

namespace ulma {

namespace {

void finish_with_bytes(WebKitURISchemeRequest* request, std::vector<std::uint8_t> bytes,
                       const std::string& type, int status) {
  // The vector moves to the heap because WebKit reads the body after this call has returned. From
  // here the GBytes owns it, and its free function deletes the vector when the last reference
  // goes.
  auto* owned = new std::vector<std::uint8_t>(std::move(bytes));
  GBytes* b = g_bytes_new_with_free_func(
      owned->data(), owned->size(),
      [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, owned);
  // Taken from the GBytes, as `bytes` has been moved from. The stream length and the
  // Content-Length header both use this number, so they agree.
  const gint64 size = static_cast<gint64>(g_bytes_get_size(b));
  GRef<GInputStream> stream = GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(b));
  // The stream holds its own reference, so the data stays alive until the stream is done with it.
  g_bytes_unref(b);
  GRef<WebKitURISchemeResponse> response =
      GRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  // The page's fetch() sees only these headers; no content-security policy is sent.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Content-Length", std::to_string(size).c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  // Every status but 200 gets the phrase "Not Found", so serving another status needs its own
  // phrase here.
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status),
                                        status == 200 ? "OK" : "Not Found");
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void not_found(WebKitURISchemeRequest* request) {
  static const char kText[] = "Not found";
  // The array is 10 bytes with its terminating NUL; taking one off sends the 9 letters alone.
  finish_with_bytes(request, std::vector<std::uint8_t>(kText, kText + sizeof kText - 1),
                    "text/plain", 404);
}

}  // namespace

void HostView::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<HostView*>(self)->serve(request);
}

void HostView::serve(WebKitURISchemeRequest* request) {
  // Only the one host name exists on our scheme.
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_our_uri(uri)) {
    not_found(request);
    return;
  }
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  // A null path is looked up as "/", since a std::string cannot be built from null.
  const std::string path = raw_path ? raw_path : "/";
  const ServeDecision d = resolve_request(*config_.assets, path);
  if (!d.entry) {
    not_found(request);
    return;
  }
  auto bytes = decode_entry(*d.entry);
  // An entry that exists but cannot be decoded ends as a load error naming its key, not as a 404,
  // so damage is not mistaken for a missing file.
  if (!bytes) {
    GErrorPtr error(
        g_error_new(G_IO_ERROR, G_IO_ERROR_INVALID_DATA, "damaged asset %s", d.key.c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  // At most the first 64 bytes go to the type lookup; an entry of 10 bytes gives 10, so the span
  // never runs past the end. The type must be worked out before the next call moves the bytes
  // away.
  const std::size_t head = std::min<std::size_t>(bytes->size(), 64);
  const std::string type = content_type(d.key, std::span<const std::uint8_t>(bytes->data(), head));
  finish_with_bytes(request, std::move(*bytes), type, d.status);
}

}  // namespace ulma
