#pragma once
// The parameter lists of the order writes, column by column: the header
// insert and update, the line insert and update. Each column is bound by one
// of the rules of order_params.h.
#include "db/param.h"
#include "orders/order_records.h"

#include <string>

namespace korvel::orders {

// What every write of one order stamps: the audit user and the time of the
// write, taken once.
struct WriteStamp {
  std::string user;
  std::string now;
};

// The 73 columns of a new header. The audit columns are the service's own
// (user and time of the write); the request's values for them are ignored.
db::Params HeaderInsertParams(const OrderHeader& h, double rate, const WriteStamp& stamp);
// The 11 parameters of the header update, the last one the header id.
db::Params HeaderUpdateParams(const OrderHeader& h, double rate, const WriteStamp& stamp);
// The 45 columns of a new line.
db::Params LineInsertParams(const OrderDetail& l, const std::string& lineID, const std::string& headerID,
                            const WriteStamp& stamp);
// The 43 parameters of the line update: 41 columns, the line id, the header id.
db::Params LineUpdateParams(const OrderDetail& l, const std::string& lineID, const std::string& headerID,
                            const WriteStamp& stamp);

}  // namespace korvel::orders
