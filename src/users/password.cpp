#include "users/password.h"

#include "base/utf8.h"

#include <crypt.h>
#include <openssl/crypto.h>

#include <atomic>
#include <memory>

namespace korvel::users {
namespace {

std::string_view trim(std::string_view s) { return text::trim_space(s); }

bool is_bcrypt(std::string_view s) { return s.starts_with("$2a$") || s.starts_with("$2b$") || s.starts_with("$2y$"); }

// crypt_r reads C strings: a password with a NUL byte would be cut short and
// could match the hash of its prefix, so such input never matches.
bool has_nul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

// The hash of 48 random hexadecimal characters, thrown away; of cost 10
// (kBcryptCost) like every hash the service writes.
constexpr std::string_view kStandInHash = "$2b$10$9ATWvhu4JSeL70ygy7MC6Osbrz9fMC2e16Jx2Zz.WACLwmppysV1q";

std::atomic<uint64_t> comparisons{0};

}  // namespace

std::optional<std::string> HashPassword(std::string_view password) {
  // bcrypt reads at most 72 bytes; hashing a longer password would silently
  // ignore the rest, so it is refused.
  if (password.size() > 72 || has_nul(password)) return std::nullopt;
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  if (!crypt_gensalt_rn("$2b$", kBcryptCost, nullptr, 0, salt, sizeof salt)) return std::nullopt;
  auto data = std::make_unique<crypt_data>();
  const char* out = crypt_r(std::string(password).c_str(), salt, data.get());
  if (!out || out[0] == '*') return std::nullopt;
  return std::string(out);
}

bool BcryptMatches(std::string_view hash, std::string_view password) {
  if (!is_bcrypt(hash) || has_nul(password) || has_nul(hash)) return false;
  std::string setting(hash);
  // Some crypt builds reject the PHP "$2y$" prefix; it is the same
  // algorithm as "$2b$".
  bool mapped = setting.starts_with("$2y$");
  if (mapped) setting[2] = 'b';
  auto data = std::make_unique<crypt_data>();
  comparisons.fetch_add(1, std::memory_order_relaxed);
  const char* out = crypt_r(std::string(password).c_str(), setting.c_str(), data.get());
  if (!out || out[0] == '*') return false;
  std::string computed(out);
  if (computed.size() != setting.size()) return false;
  return CRYPTO_memcmp(computed.data(), setting.data(), setting.size()) == 0;
}

bool CompareWithStandInHash(std::string_view password) {
  // Through BcryptMatches, so that whatever it skips (a password with a NUL
  // byte) is skipped here as for a real hash.
  BcryptMatches(kStandInHash, password);
  return false;
}

uint64_t BcryptComparisons() { return comparisons.load(std::memory_order_relaxed); }

bool CheckPasswordWithLegacyAtBcryptCost(const User* user, std::string_view typed) {
  bool compares = user && !trim(typed).empty() && is_bcrypt(trim(user->Upass));
  if (!compares) CompareWithStandInHash(typed);
  return CheckPasswordWithLegacy(user, typed);
}

bool CheckPasswordWithLegacy(const User* user, std::string_view typed) {
  if (!user) return false;
  std::string_view pw = trim(typed);
  if (pw.empty()) return false;
  std::string_view stored = trim(user->Upass);
  if (stored.empty()) return false;
  if (is_bcrypt(stored)) return BcryptMatches(stored, pw);
  return stored.size() == pw.size() && CRYPTO_memcmp(stored.data(), pw.data(), pw.size()) == 0;
}

auth::PasswordLane::Outcome RunPasswordWork(const AppDeps& deps, const std::function<bool()>& client_gone,
                                            std::function<void()> work) {
  if (client_gone && client_gone()) return auth::PasswordLane::Outcome::client_gone;
  if (!deps.password_lane) {
    work();
    return auth::PasswordLane::Outcome::done;
  }
  return deps.password_lane->run(std::move(work), client_gone);
}

}  // namespace korvel::users
