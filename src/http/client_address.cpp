/*
 * Works out which client a request belongs to and whether it used HTTPS when proxies stand in
 * between. TrustedProxies turns the configured list into masked networks, and the forwarded
 * headers count only when the connecting peer falls in one of them. ResolveClientAddress applies
 * both checks and stores the results in the request before calling the next handler, so
 * client_ip() can be read from there on.
 */
#include "http/client_address.h"

#include "base/url_text.h"
#include "base/utf8.h"

#include <boost/asio/ip/address.hpp>

#include <charconv>
#include <optional>
#include <stdexcept>

#include <strings.h>

namespace korvel::http {
namespace ip = boost::asio::ip;
namespace {

// An IPv4 client seen through a dual-stack socket or written by a proxy in
// its mapped form is the same client as in its plain form.
ip::address unmapped(const ip::address& a) {
  if (a.is_v6() && a.to_v6().is_v4_mapped()) return ip::make_address_v4(ip::v4_mapped, a.to_v6());
  return a;
}

std::optional<ip::address> parse_address(std::string_view text) {
  text = text::trim_space(text);
  if (text.size() > 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  if (text.empty()) return std::nullopt;
  boost::system::error_code ec;
  ip::address a = ip::make_address(std::string(text), ec);
  if (ec) return std::nullopt;
  return unmapped(a);
}

// Calls f at least once, even for an empty list, and passes blank entries through untrimmed;
// callers must handle both.
template <typename F>
void for_each_entry(std::string_view list, F&& f) {
  while (true) {
    size_t comma = list.find(',');
    f(list.substr(0, comma));
    if (comma == std::string_view::npos) return;
    list.remove_prefix(comma + 1);
  }
}

}  // namespace

TrustedProxies TrustedProxies::parse(std::string_view list) {
  TrustedProxies t;
  // A blank list means no proxies; the loop below would reject its single empty entry. A trailing
  // comma is still an error for that reason.
  if (text::trim_space(list).empty()) return t;
  for_each_entry(list, [&](std::string_view raw) {
    std::string_view entry = text::trim_space(raw);
    auto bad = [&] { return std::invalid_argument("TRUSTED_PROXIES: not an address or CIDR: \"" + std::string(entry) + "\""); };
    std::string_view host = entry;
    std::optional<unsigned> prefix;
    if (size_t slash = entry.find('/'); slash != std::string_view::npos) {
      host = entry.substr(0, slash);
      std::string_view bits = entry.substr(slash + 1);
      unsigned n = 0;
      auto [end, ec] = std::from_chars(bits.data(), bits.data() + bits.size(), n);
      if (bits.empty() || ec != std::errc() || end != bits.data() + bits.size()) throw bad();
      prefix = n;
    }
    auto a = parse_address(host);
    if (!a || host.find('[') != std::string_view::npos) throw bad();
    if (a->is_v4()) {
      unsigned p = prefix.value_or(32);
      // A mapped IPv6 CIDR (::ffff:10.0.0.0/104) counts its prefix over 128 bits.
      if (prefix && host.find(':') != std::string_view::npos) {
        if (p < 96) throw bad();
        p -= 96;
      }
      if (p > 32) throw bad();
      uint32_t mask = p == 0 ? 0 : ~uint32_t{0} << (32 - p);
      t.v4_.push_back({a->to_v4().to_uint() & mask, mask});
    } else {
      unsigned p = prefix.value_or(128);
      if (p > 128) throw bad();
      auto bytes = a->to_v6().to_bytes();
      for (unsigned i = 0; i < 16; ++i) {
        // Number of leading bits kept in byte i. For /20, bytes 0 and 1 keep 8, byte 2 keeps 4
        // (mask 0xF0) and the rest become 0.
        unsigned keep = p >= (i + 1) * 8 ? 8 : (p > i * 8 ? p - i * 8 : 0);
        bytes[i] &= static_cast<unsigned char>(keep == 0 ? 0 : 0xFF << (8 - keep));
      }
      t.v6_.push_back({bytes, p});
    }
  });
  return t;
}

bool TrustedProxies::contains(const ip::address& given) const {
  ip::address a = unmapped(given);
  if (a.is_v4()) {
    uint32_t v = a.to_v4().to_uint();
    for (const auto& n : v4_)
      if ((v & n.mask) == n.net) return true;
    return false;
  }
  auto bytes = a.to_v6().to_bytes();
  for (const auto& n : v6_) {
    bool match = true;
    for (unsigned i = 0; i < 16 && match; ++i) {
      unsigned keep = n.prefix >= (i + 1) * 8 ? 8 : (n.prefix > i * 8 ? n.prefix - i * 8 : 0);
      auto mask = static_cast<unsigned char>(keep == 0 ? 0 : 0xFF << (8 - keep));
      match = (bytes[i] & mask) == n.net[i];
    }
    if (match) return true;
  }
  return false;
}

std::string client_address(const TrustedProxies& trusted, std::string_view peer_host, std::string_view forwarded_for) {
  std::string peer(peer_host);
  if (trusted.empty()) return peer;
  auto peer_address = parse_address(peer_host);
  if (!peer_address || !trusted.contains(*peer_address)) return peer;

  std::vector<std::string_view> entries;
  for_each_entry(forwarded_for, [&](std::string_view e) { entries.push_back(e); });
  // The last address known to be real: the peer, then each trusted hop.
  std::string last = peer;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    auto a = parse_address(*it);
    if (!a) break;
    last = a->to_string();
    if (!trusted.contains(*a)) break;
  }
  return last;
}

namespace {

std::string joined_values(const Request& req, std::string_view header) {
  std::string joined;
  for (const auto& [name, value] : req.headers.items()) {
    // The lengths must match first, because strncasecmp looks only at the leading characters and
    // would accept longer names with the same beginning.
    if (name.size() != header.size() || strncasecmp(name.data(), header.data(), header.size()) != 0) continue;
    if (!joined.empty()) joined += ',';
    joined += value;
  }
  return joined;
}

}  // namespace

std::string forwarded_for_of(const Request& req) { return joined_values(req, "X-Forwarded-For"); }

std::string forwarded_proto_of(const Request& req) { return joined_values(req, "X-Forwarded-Proto"); }

bool forwarded_https(const TrustedProxies& trusted, std::string_view peer_host, std::string_view forwarded_proto) {
  if (trusted.empty() || forwarded_proto.empty()) return false;
  auto peer_address = parse_address(peer_host);
  if (!peer_address || !trusted.contains(*peer_address)) return false;
  size_t comma = forwarded_proto.rfind(',');
  std::string_view last =
      text::trim_space(comma == std::string_view::npos ? forwarded_proto : forwarded_proto.substr(comma + 1));
  return last.size() == 5 && strncasecmp(last.data(), "https", 5) == 0;
}

std::string client_ip(const Request& req) {
  return req.client_ip.empty() ? text::host_of(req.remote_addr) : req.client_ip;
}

Handler ResolveClientAddress(TrustedProxies trusted, Handler next) {
  return [trusted = std::move(trusted), next = std::move(next)](Request& req, Response& res) {
    std::string peer = text::host_of(req.remote_addr);
    req.client_ip = trusted.empty() ? peer : client_address(trusted, peer, forwarded_for_of(req));
    req.forwarded_https = !trusted.empty() && forwarded_https(trusted, peer, forwarded_proto_of(req));
    next(req, res);
  };
}

}  // namespace korvel::http
