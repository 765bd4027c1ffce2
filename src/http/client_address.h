#pragma once
// Which address a request comes from. Directly connected clients are their
// own peer; behind a load balancer or reverse proxy the peer is the proxy,
// and the client is named in X-Forwarded-For. That header is written by
// whoever sends it, so it is believed only from the proxies named in
// TRUSTED_PROXIES, and only as far back as the chain of trusted proxies
// reaches: the right-most entry that is not itself a trusted proxy is the
// client.
#include "http/message.h"

#include <boost/asio/ip/address.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace korvel::http {

class TrustedProxies {
 public:
  TrustedProxies() = default;
  // "10.0.0.5, 192.168.0.0/16, ::1, fd00::/8". Throws std::invalid_argument
  // naming the first entry that is neither an address nor a CIDR.
  static TrustedProxies parse(std::string_view list);

  bool empty() const { return v4_.empty() && v6_.empty(); }
  bool contains(const boost::asio::ip::address& a) const;

 private:
  struct V4 { uint32_t net, mask; };
  struct V6 { boost::asio::ip::address_v6::bytes_type net; unsigned prefix; };
  std::vector<V4> v4_;
  std::vector<V6> v6_;
};

// The client's address as text. peer_host is the connecting peer ("::1",
// "10.0.0.5"); forwarded_for is every X-Forwarded-For value in order,
// joined by commas. Without trusted proxies, or from an untrusted peer,
// the peer is the client. Going from the right, trusted entries are
// skipped; the first untrusted one is the client, and when every entry is
// trusted the left-most is. An entry that is not an address ends the walk
// at the last address before it, so a malformed header can never name an
// address of the client's choosing.
std::string client_address(const TrustedProxies& trusted, std::string_view peer_host,
                           std::string_view forwarded_for);

// Every X-Forwarded-For value of a request, joined by commas.
std::string forwarded_for_of(const Request& req);

// Whether a trusted proxy says the client came over HTTPS: the peer is one
// of the trusted proxies and the last entry of X-Forwarded-Proto (every
// value in order, joined by commas: the nearest proxy's) is "https",
// ignoring case. From any other peer the header means nothing, so a client
// cannot claim HTTPS it did not use.
bool forwarded_https(const TrustedProxies& trusted, std::string_view peer_host, std::string_view forwarded_proto);

// Every X-Forwarded-Proto value of a request, joined by commas.
std::string forwarded_proto_of(const Request& req);

// The client address of a request: what ResolveClientAddress found, or the
// peer's host when the request did not pass it.
std::string client_ip(const Request& req);

// The outermost layer: sets req.client_ip and req.forwarded_https for
// everything behind it.
Handler ResolveClientAddress(TrustedProxies trusted, Handler next);

}  // namespace korvel::http
