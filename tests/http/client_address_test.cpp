/*
 * Checks how the client's address and the HTTPS flag are taken from forwarding headers, which
 * count only when the connecting peer is a configured proxy. Tables drive the plain functions
 * directly: settings text is parsed into a proxy set, then peer and header text go in and the
 * chosen result comes out. The layer is run separately on built requests, with a small handler
 * recording what it sees once the layer has passed the request on. No socket or shared state is
 * involved, so the tests can run in any order.
 */
#include "http/client_address.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace korvel::http {
namespace {

// One row: the settings text, the peer without its port, the header lines already joined with
// commas, and the address expected.
struct Case {
  const char* what;
  const char* trusted;
  const char* peer;
  const char* forwarded_for;
  const char* client;
};

// The address every later layer (login limits, activity log, request log,
// the /metrics loopback check) takes as the client's.
TEST(ClientAddress, ChoosesTheRightMostUntrustedHop) {
  const Case cases[] = {
      {"no trusted proxies: the header is never read", "", "203.0.113.9", "10.9.9.9", "203.0.113.9"},
      {"untrusted peer: its header is ignored", "127.0.0.1", "203.0.113.9", "127.0.0.1", "203.0.113.9"},
      {"trusted peer without header", "127.0.0.1", "127.0.0.1", "", "127.0.0.1"},
      {"trusted peer names the client", "127.0.0.1", "127.0.0.1", "198.51.100.4", "198.51.100.4"},
      {"entries the client wrote itself are skipped", "127.0.0.1", "127.0.0.1", "127.0.0.1, 10.0.0.8, 198.51.100.4",
       "198.51.100.4"},
      {"a chain of trusted proxies is walked back", "127.0.0.1,10.0.0.0/8", "127.0.0.1",
       "198.51.100.4, 10.1.2.3, 10.7.7.7", "198.51.100.4"},
      {"every entry trusted: the left-most", "10.0.0.0/8,127.0.0.1", "127.0.0.1", "10.0.0.1, 10.0.0.2", "10.0.0.1"},
      {"a CIDR bounds what is trusted", "10.0.0.0/24", "10.0.0.200", "10.0.1.5", "10.0.1.5"},
      {"IPv6 peer and client", "::1", "::1", "2001:db8::7", "2001:db8::7"},
      {"IPv6 CIDR", "fd00::/8", "fd12::1", "2001:db8::7, fd00::5", "2001:db8::7"},
      {"a bracketed IPv6 entry", "127.0.0.1", "127.0.0.1", "[2001:db8::7]", "2001:db8::7"},
      {"a mapped IPv4 peer is the IPv4 proxy", "127.0.0.1", "::ffff:127.0.0.1", "198.51.100.4", "198.51.100.4"},
      {"a mapped IPv4 entry is written plainly", "127.0.0.1", "127.0.0.1", "::ffff:198.51.100.4", "198.51.100.4"},
      {"several header lines read as one list", "127.0.0.1", "127.0.0.1", "198.51.100.4,127.0.0.1", "198.51.100.4"},
      // A malformed entry stops the walk at the last real address: neither
      // its text nor anything left of it can be chosen by the client.
      {"malformed right-most entry: the trusted peer", "127.0.0.1", "127.0.0.1", "10.0.0.1, not-an-ip", "127.0.0.1"},
      {"malformed entry behind a trusted hop: that hop", "127.0.0.1,10.0.0.0/8", "127.0.0.1",
       "1.2.3.4, <script>, 10.0.0.3", "10.0.0.3"},
      {"an address with a port is malformed", "127.0.0.1", "127.0.0.1", "198.51.100.4:5555", "127.0.0.1"},
      {"an empty entry is malformed", "127.0.0.1", "127.0.0.1", "198.51.100.4,,127.0.0.1", "127.0.0.1"},
      {"a peer that is no address is kept as it is", "127.0.0.1", "unix-socket", "198.51.100.4", "unix-socket"},
  };
  for (const Case& c : cases) {
    TrustedProxies trusted = TrustedProxies::parse(c.trusted);
    EXPECT_EQ(client_address(trusted, c.peer, c.forwarded_for), c.client) << c.what;
  }
}

TEST(ClientAddress, RefusesSettingsThatAreNoAddresses) {
  // Prefix lengths are bounded by the family: 32 bits for IPv4, 128 for IPv6. A mapped IPv4
  // address has 96 fixed leading bits, so /90 would reach outside the IPv4 range.
  for (const char* bad : {"localhost", "10.0.0.0/33", "::/129", "10.0.0.1/", "10.0.0.1/x", "1.2.3.4,,", "[::1]",
                          "::ffff:10.0.0.0/90"}) {
    EXPECT_THROW(TrustedProxies::parse(bad), std::invalid_argument) << bad;
  }
  // Blank settings mean no proxies and are no error, unlike the stray commas above.
  EXPECT_TRUE(TrustedProxies::parse("  ").empty());
  EXPECT_FALSE(TrustedProxies::parse(" 10.0.0.0/8 , ::1 ").empty());
}

// The layer joins every X-Forwarded-For line, in order, and sets the
// address for the layers behind it.
// Only a trusted proxy can say the client came over HTTPS.
TEST(ClientAddress, HttpsOnlyOnATrustedProxysWord) {
  auto trusted = TrustedProxies::parse("127.0.0.1,10.0.0.0/8");
  struct Case {
    std::string name;
    TrustedProxies proxies;
    std::string peer, proto;
    bool https;
  } cases[] = {
      {"trusted proxy, https", trusted, "10.1.2.3", "https", true},
      {"trusted proxy, any case and blanks", trusted, "127.0.0.1", " HTTPS ", true},
      {"trusted proxy, plain http", trusted, "127.0.0.1", "http", false},
      {"the nearest proxy's word counts", trusted, "127.0.0.1", "https, http", false},
      {"the nearest proxy's word counts, https", trusted, "127.0.0.1", "http,https", true},
      {"no header", trusted, "127.0.0.1", "", false},
      {"another word", trusted, "127.0.0.1", "httpsx", false},
      {"untrusted peer", trusted, "198.51.100.4", "https", false},
      {"no trusted proxies", TrustedProxies{}, "127.0.0.1", "https", false},
  };
  // Each row is checked twice, by the function alone and through the layer, so the two cannot
  // drift apart.
  for (const auto& c : cases) {
    EXPECT_EQ(forwarded_https(c.proxies, c.peer, c.proto), c.https) << c.name;
    Request req = make_request("GET", "/api/x");
    req.remote_addr = c.peer + ":5000";
    // Leaves the header out altogether for the "no header" row instead of sending an empty one.
    if (!c.proto.empty()) req.headers.add("X-Forwarded-Proto", c.proto);
    // Starts as the opposite of the expected value, so a layer that never calls its handler fails
    // the row.
    bool seen = !c.https;
    Handler h = ResolveClientAddress(c.proxies, [&](Request& r, Response&) { seen = r.forwarded_https; });
    Response res;
    h(req, res);
    EXPECT_EQ(seen, c.https) << c.name << " (through the layer)";
  }
}

TEST(ClientAddress, LayerReadsEveryHeaderLine) {
  Request req = make_request("GET", "/api/x");
  req.remote_addr = "127.0.0.1:5000";
  req.headers.add("X-Forwarded-For", "198.51.100.4");
  req.headers.add("x-forwarded-for", "10.0.0.9");
  std::string seen;
  Handler h = ResolveClientAddress(TrustedProxies::parse("127.0.0.1,10.0.0.0/8"),
                                   [&](Request& r, Response&) { seen = client_ip(r); });
  Response res;
  h(req, res);
  EXPECT_EQ(seen, "198.51.100.4");

  // This request passes through no layer, so the address comes from the peer itself, without
  // brackets and port.
  Request direct = make_request("GET", "/api/x");
  direct.remote_addr = "[2001:db8::1]:443";
  EXPECT_EQ(client_ip(direct), "2001:db8::1");
}

}  // namespace
}  // namespace korvel::http
