#pragma once
// The service's own request and response types. The HTTP server converts
// wire messages into these, so middlewares and handlers are plain functions
// that tests can call without a socket.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::auth {
struct Claims;
}

namespace korvel::http {

// Header fields with case-insensitive names, in insertion order.
class Headers {
 public:
  // The first value of name, empty when absent.
  std::string get(std::string_view name) const;
  bool has(std::string_view name) const;
  // Replaces every value of name with one value.
  void set(std::string_view name, std::string value);
  void add(std::string_view name, std::string value);
  void erase(std::string_view name);
  const std::vector<std::pair<std::string, std::string>>& items() const { return items_; }

 private:
  std::vector<std::pair<std::string, std::string>> items_;
};

// What the layers and the router attach to one request.
struct RequestContext {
  std::shared_ptr<const auth::Claims> claims;  // "jwt_claims"
  // The Authorization header whose token produced `claims`, so that a later
  // bearer check of the same request need not verify the same token again.
  std::string verified_authorization;
  std::string route_template;                  // the matched route, exactly as registered
  std::vector<std::pair<std::string, std::string>> path_vars;
  // "authz.piyasa_codes": the caller's market codes, set by the route guard
  // for callers who are not administrators.
  std::optional<std::vector<std::string>> piyasa_codes;
  // Whether the client has closed its connection since the request came,
  // so that costly work nobody will read can be skipped. Asked rather than
  // watched: the server looks at the socket only when this is called, so
  // requests that never ask pay nothing. Empty for requests that did not
  // come from a socket; callable only while the request is being handled.
  std::function<bool()> client_gone;
};

struct Request {
  std::string method;
  std::string target;       // as received: path and query, still encoded
  std::string path;         // percent-decoded path
  std::string raw_query;    // after '?', still encoded
  Headers headers;
  std::string body;
  std::string remote_addr;  // "host:port" of the peer
  // The client's address (the peer, or behind a trusted proxy the client it
  // names); see http/client_address.h. Empty until that layer has run.
  std::string client_ip;
  // Whether the client spoke HTTPS to a trusted proxy in front of the
  // service (X-Forwarded-Proto: https); see http/client_address.h. The
  // service itself speaks plain HTTP.
  bool forwarded_https = false;
  RequestContext ctx;

  // First value of a query parameter ("+" and percent escapes decoded),
  // empty when absent.
  std::string query(std::string_view name) const;
  bool has_query(std::string_view name) const;
  // Value of a path variable of the matched route, empty when absent.
  std::string var(std::string_view name) const;
  // Whether the client has already closed its connection.
  bool client_gone() const { return ctx.client_gone && ctx.client_gone(); }
};

struct Response;

// The connection a streamed answer (http/body_stream.h) goes out on while
// the handler produces it; the server gives one to every request.
class BodySink {
 public:
  virtual ~BodySink() = default;
  // Sends head's status and headers the first time, then piece; returns
  // once the connection has taken it, so a client that does not read holds
  // the producer here. False when it cannot: the client has gone or read
  // nothing for the write time-out, and the answer cannot be completed.
  virtual bool send(const Response& head, std::string_view piece) = 0;
  // Ends the answer; false as for send.
  virtual bool finish() = 0;
  // Whether any of the answer has gone out: an error can then no longer
  // be answered, and the connection is closed instead.
  virtual bool started() const = 0;
};

struct Response {
  int status = 0;  // 0 until a handler sets one; sent as 200
  Headers headers;
  std::string body;
  // An answer kept elsewhere (a cached list of a megabyte) is sent from
  // those bytes rather than copied for every request; when set, it goes
  // out in place of `body`. write_json sets it, the other writers clear it.
  std::shared_ptr<const std::string> shared_body;
  // Sent no sooner than this after the handler returns. A client refused
  // for load retries at once; holding its answer (without holding a
  // worker) keeps its retries from becoming a flood of their own.
  std::chrono::milliseconds send_after{0};
  // Set by the server; empty for requests that did not come from a socket,
  // whose streamed answers collect in body.
  std::shared_ptr<BodySink> sink;

  int effective_status() const { return status == 0 ? 200 : status; }
};

using Handler = std::function<void(Request&, Response&)>;
using Middleware = std::function<Handler(Handler)>;

// Builds a Request from a target such as "/api/x?a=1" (used by the server and by tests).
Request make_request(std::string method, std::string target, std::string body = {});

}  // namespace korvel::http
