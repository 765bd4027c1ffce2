#pragma once
// Closing a chosen set of fully packed orders by their numbers.
#include "auth/claims.h"
#include "authz/piyasa_cache.h"
#include "db/erp.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::db {
class PgPool;
}

namespace korvel::orders {

// The numbers trimmed, blank ones dropped, and repeats dropped (numbers that
// are equal once upper-cased are one number): the first occurrence of each,
// in request order.
std::vector<std::string> CleanOrderNumbers(const std::vector<std::string>& numbers);

// Closes, in one transaction, those of the numbered orders that are open,
// belong to the caller's markets and are packed in full at that moment;
// updatedBy (else "SYSTEM") is written as the header's last updater.
// Returns how many orders were closed. Throws InvalidInput
// "order_numbers is empty" when no number is left after cleaning, and
// db::DbError (naming the step) on any failure of the market look-up or the
// database; nothing is closed then.
int64_t BulkCloseOrders(const auth::Claims& caller, db::ErpDb& erp, db::PgPool& pg, authz::PiyasaCache& markets,
                        const std::vector<std::string>& numbers, std::string_view updatedBy);

}  // namespace korvel::orders
