/*
 * Turns the loaded settings into the options the HTTP server starts with: the listen address is
 * split and checked here, while the limits and timeouts are only converted to the server's types.
 * leading_int reports a bad number as nullopt, and server_options turns that into an exception
 * with a message of its own. run_service calls it in a RequiredStep before the routes are
 * registered, so a malformed address ends the process with status 1 before any route is written to
 * the database.
 */
#include "app/settings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace korvel::app {
namespace {

// The number at the start of s as std::stoi reads it (leading blanks, a
// sign, then digits up to the first other character), without throwing.
std::optional<int> leading_int(const std::string& s) {
  // strtol sets errno on overflow but does not clear it on success, so an ERANGE left by an
  // earlier call would make a good number look out of range.
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  // An end pointer still at the start means no digits were found, as with an empty string. The int
  // bounds matter where long is 64 bits: 3000000000 is read without ERANGE but does not fit an
  // int. Trailing text is accepted, so "8080/tcp" gives 8080.
  if (end == s.c_str() || errno == ERANGE || v < INT_MIN || v > INT_MAX) return std::nullopt;
  return static_cast<int>(v);
}

}  // namespace

http::ServerOptions server_options(const Settings& settings) {
  http::ServerOptions o;
  const std::string& listen = settings.listen_addr;
  // With an empty setting the address and port keep the defaults of ServerOptions.
  if (!listen.empty()) {
    // The last colon separates the port, because an IPv6 host contains colons itself: "[::1]:8080"
    // splits at index 5 into "[::1]" and "8080".
    auto colon = listen.rfind(':');
    if (colon == std::string::npos) throw std::runtime_error("LISTEN_ADDR must be host:port or :port");
    std::string host = listen.substr(0, colon);
    // The brackets only delimit an IPv6 host in the setting; "[::1]" becomes the bare address
    // "::1".
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    // ":8080" leaves the host empty, which selects the IPv6 unspecified address instead of one
    // particular interface.
    o.address = host.empty() ? "::" : host;
    auto port = leading_int(listen.substr(colon + 1));
    // The range is checked before the cast to 16 bits, which would otherwise turn 65536 into 0
    // without an error. A missing port, as in "localhost:", also ends here, while port 0 is
    // accepted.
    if (!port || *port < 0 || *port > 65535) throw std::runtime_error("LISTEN_ADDR has no valid port");
    o.port = static_cast<uint16_t>(*port);
  }
  o.max_body_bytes = static_cast<uint64_t>(settings.http_max_body_bytes);
  o.read_timeout = std::chrono::seconds(settings.http_read_timeout_seconds);
  o.write_timeout = std::chrono::seconds(settings.http_write_timeout_seconds);
  o.worker_threads = static_cast<size_t>(settings.http_worker_threads);
  o.max_connections = static_cast<size_t>(settings.http_max_connections);
  return o;
}

}  // namespace korvel::app
