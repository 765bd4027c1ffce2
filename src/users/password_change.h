#pragma once
// Changing a password in place: the user's own change (current password
// for a new one) and an administrator's reset to a temporary password.
// The hashing itself runs in the password lane (users/password.h); these
// are the reads and writes around it. Database failures throw db::DbError.
#include "auth/claims.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korvel::db {
class PgPool;
class PgTx;
}  // namespace korvel::db

namespace korvel::users {

// The user's stored bcrypt hash; empty when the user or the hash is missing.
std::string StoredPasswordHash(db::PgPool& pool, int64_t user_id);

// What every password write does with it, inside its transaction: ends the
// user's refresh tokens and drops the user's reset links still open, so
// that neither a session nor a link of the old password outlives it.
void EndSessionsAndResetLinks(db::PgTx& tx, int64_t user_id);

// Stores the user's own new password (the forced change is then done) with
// EndSessionsAndResetLinks, in one transaction: all of it or nothing.
void StoreOwnPassword(db::PgPool& pool, int64_t user_id, const std::string& hash);

// The caller's identity as its token states it, with the change done:
// the claims of a fresh access token.
auth::Claims ChangedClaims(const auth::Claims& caller);

// A new refresh token for the session after a password change: its
// Set-Cookie value, or empty when none could be issued (logged under
// scope; the session then ends with the access token).
std::string SessionRefreshCookieOrNone(db::PgPool& pool, int64_t user_id, std::string_view scope);

// The user an administrator resets: whether it exists and holds the
// administrator role (by any of its roles).
struct ResetTarget {
  bool exists = false;
  bool is_admin = false;
};
ResetTarget ReadResetTarget(db::PgPool& pool, int64_t user_id);

// Stores a temporary password that must be changed at the next login with
// EndSessionsAndResetLinks, in one transaction; false (nothing written)
// when the user no longer exists.
bool StoreTemporaryPassword(db::PgPool& pool, int64_t user_id, const std::string& hash);

}  // namespace korvel::users
