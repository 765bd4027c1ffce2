/*
 * Turns order records into JSON and back. One writer and one reader walk a record's fields through
 * its visitor, so a field added there is carried both ways, and body keys that match no field are
 * ignored.
 */
#include "orders/order_records.h"

#include "base/json_reader.h"

namespace korvel::orders {
namespace {

template <typename Record>
void write_fields(json::Writer& w, const Record& r, auto visit) {
  w.begin_object();
  visit(r, [&w](std::string_view key, const auto& field) {
    w.key(key);
    db::write_json(w, field);
  });
  w.end_object();
}

template <typename Record>
Record read_fields(const boost::json::object& obj, auto visit) {
  Record r;
  visit(r, [&obj](std::string_view key, auto& field) {
    if (const auto* v = json::find(obj, key)) db::read_json(*v, key, field);
  });
  return r;
}

// A function template cannot itself be passed as an argument; the generic lambda can, and serves
// const records for writing and mutable ones for reading.
constexpr auto kVisitHeader = [](auto& h, auto&& f) { VisitOrderHeader(h, f); };
constexpr auto kVisitDetail = [](auto& d, auto&& f) { VisitOrderDetail(d, f); };

}  // namespace

void WriteOrderHeader(json::Writer& w, const OrderHeader& h) { write_fields(w, h, kVisitHeader); }
void WriteOrderDetail(json::Writer& w, const OrderDetail& d) { write_fields(w, d, kVisitDetail); }

OrderHeader ReadOrderHeader(const boost::json::object& obj) { return read_fields<OrderHeader>(obj, kVisitHeader); }
OrderDetail ReadOrderDetail(const boost::json::object& obj) { return read_fields<OrderDetail>(obj, kVisitDetail); }

}  // namespace korvel::orders
