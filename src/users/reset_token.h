#pragma once
// Password-reset tokens: 32 random bytes as 64 lower-case hex characters in
// the mailed link; the database keeps only their SHA-256 digest. A token
// is valid for 30 minutes and can be redeemed once.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace korvel::db {
class PgTx;
class PgPool;
}  // namespace korvel::db

namespace korvel::users {

inline constexpr std::chrono::minutes kResetTokenLifetime{30};

struct ResetToken {
  std::string plain;  // goes into the link only
  std::string hash;   // goes into the database only
};

// Throws std::runtime_error when the random source fails.
ResetToken GenerateResetToken();

enum class ResetTokenState { Usable, Unknown, Expired, Used };

class ResetTokenRepository {
 public:
  explicit ResetTokenRepository(db::PgPool& pool) : pool_(pool) {}
  void Insert(int64_t user_id, const std::string& hash, std::chrono::system_clock::time_point expires);
  // What a presented token's hash would meet now (a read, nothing changes).
  ResetTokenState State(const std::string& hash);

 private:
  db::PgPool& pool_;
};

// Marks the usable token with this hash used, in one statement inside tx,
// and returns its user; nullopt when it is not usable (any more). Of two
// simultaneous redemptions of one token exactly one gets the user.
std::optional<int64_t> ConsumeResetToken(db::PgTx& tx, const std::string& hash);

}  // namespace korvel::users
