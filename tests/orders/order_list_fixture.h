#pragma once
// Orders of the order-list tests in the ERP stand-in, beside the demo data:
// customers QOL 0001 (market QOL) and QOL 0002 (market QOX), and callers
// with and without markets. Every test calls load_order_list_fixture()
// first, which puts the rows back as they were.
#include "auth/claims.h"
#include "authz/piyasa_scope.h"
#include "db/pg.h"
#include "support/test_env.h"

#include <memory>
#include <string>
#include <vector>

namespace korvel::testing {

// The orders, by number:
//   QO-1  TRY, both lines packed (150)                  close-ready
//   QO-2  TRY, 100 packed of 150, description "kışlık"  66.67 %
//   QO-3  TRY, packed lines without amounts              total 0
//   QO-5  GBP, packed in full (80)                       close-ready
//   QO-6  TRY, packed 120, the open line has no amounts  close-ready
//   QO-7  USD, nothing packed (90)
//   QX-1  TRY, market QOX, packed in full (40)           close-ready
inline constexpr int64_t kUserWithMarket = 990901;  // market QOL ("qol " as stored)
inline constexpr int64_t kUserWithoutMarkets = 990902;

inline void erp_exec(const std::string& sql) { erp_db()->query(db::ErpStatement{"test", "", sql}, {}); }

inline void load_order_list_fixture() {
  erp_exec(
      "DELETE FROM trOrderLineCurrency WHERE OrderLineID IN (SELECT l.OrderLineID FROM trOrderLine l "
      "JOIN trOrderHeader h ON h.OrderHeaderID = l.OrderHeaderID WHERE h.CurrAccCode LIKE 'QOL %')");
  erp_exec(
      "DELETE FROM trOrderLine WHERE OrderHeaderID IN (SELECT OrderHeaderID FROM trOrderHeader "
      "WHERE CurrAccCode LIKE 'QOL %')");
  erp_exec("DELETE FROM trOrderHeader WHERE CurrAccCode LIKE 'QOL %'");
  erp_exec("DELETE FROM prCurrAccAttribute WHERE CurrAccCode LIKE 'QOL %'");
  erp_exec("DELETE FROM cdCurrAccDesc WHERE CurrAccCode LIKE 'QOL %'");
  erp_exec("DELETE FROM cdCurrAcc WHERE CurrAccCode LIKE 'QOL %'");
  erp_exec("DELETE FROM cdCurrAccAttributeDesc WHERE AttributeTypeCode = 1 AND AttributeCode IN ('QOL','QOX')");
  erp_exec(
      "INSERT INTO cdCurrAcc (CurrAccTypeCode, CurrAccCode, CompanyCode, IsBlocked, CurrencyCode) VALUES"
      " (3, 'QOL 0001', 1, false, 'TRY'), (3, 'QOL 0002', 1, false, 'TRY')");
  erp_exec(
      "INSERT INTO cdCurrAccDesc (CurrAccTypeCode, CurrAccCode, LangCode, CurrAccDescription) VALUES"
      " (3, 'QOL 0001', 'TR', 'KIRMIZI İĞNE TEKSTİL'), (3, 'QOL 0002', 'TR', 'MAVİ DÜĞME')");
  erp_exec(
      "INSERT INTO prCurrAccAttribute (CurrAccTypeCode, CurrAccCode, AttributeTypeCode, AttributeCode) VALUES"
      " (3, 'QOL 0001', 1, 'QOL'), (3, 'QOL 0001', 2, 'T01'), (3, 'QOL 0002', 1, 'QOX')");
  erp_exec(
      "INSERT INTO cdCurrAccAttributeDesc (CurrAccTypeCode, AttributeTypeCode, AttributeCode, LangCode, "
      "AttributeDescription) VALUES (3, 1, 'QOL', 'TR', 'TEST PİYASA'), (3, 1, 'QOX', 'TR', 'DİĞER PİYASA')");
  // Headers: n (the identifier's last digits), number, account, currency, description.
  erp_exec(
      "INSERT INTO trOrderHeader (OrderHeaderID, OrderTypeCode, ProcessCode, OrderNumber, IsCancelOrder, OrderDate,"
      " Description, CurrAccTypeCode, CurrAccCode, DocCurrencyCode, IsCreditableConfirmed, CreditableConfirmedDate,"
      " IsClosed, CreatedDate, LastUpdatedUserName)"
      " SELECT ('7e570000-0000-4000-8000-0000000000' || n)::uuid, 1, 'WS', num, false, CURRENT_DATE - 2, descr, 3,"
      " acc, cur, true, CURRENT_DATE - 2, false, LOCALTIMESTAMP - (n || ' minutes')::interval, 'V3-TEST'"
      " FROM (VALUES ('01', 'QO-1', 'QOL 0001', 'TRY', 'Sezon'), ('02', 'QO-2', 'QOL 0001', 'TRY', 'kışlık sipariş'),"
      " ('03', 'QO-3', 'QOL 0001', 'TRY', 'Numune'), ('05', 'QO-5', 'QOL 0001', 'GBP', ''),"
      " ('06', 'QO-6', 'QOL 0001', 'TRY', ''), ('07', 'QO-7', 'QOL 0001', 'USD', ''),"
      " ('11', 'QX-1', 'QOL 0002', 'TRY', '')) AS o (n, num, acc, cur, descr)");
  // Lines: order n, line m, packed, the amount of the document-currency row
  // and of the TRY row of a foreign-currency line (NULL: no such row).
    const std::string lines =
      "(VALUES ('01','1',true,100,NULL), ('01','2',true,50,NULL), ('02','1',true,100,NULL),"
      " ('02','2',false,50,NULL), ('03','1',true,0,NULL), ('03','2',true,0,NULL), ('05','1',true,80,8000),"
      " ('06','1',true,120,NULL), ('06','2',false,NULL,NULL), ('07','1',false,90,3600),"
      " ('11','1',true,40,NULL)) AS q (n, m, closed, doc, try)";
  erp_exec(
      "INSERT INTO trOrderLine (OrderLineID, OrderHeaderID, SortOrder, IsClosed)"
      " SELECT ('7e571111-0000-4000-8000-000000000' || n || m)::uuid,"
      " ('7e570000-0000-4000-8000-0000000000' || n)::uuid, m::int, closed FROM " + lines);
  erp_exec(
      "INSERT INTO trOrderLineCurrency (OrderLineID, CurrencyCode, NetAmount)"
      " SELECT ('7e571111-0000-4000-8000-000000000' || q.n || q.m)::uuid, h.DocCurrencyCode, q.doc FROM " + lines +
      " JOIN trOrderHeader h ON h.OrderHeaderID = ('7e570000-0000-4000-8000-0000000000' || q.n)::uuid"
      " WHERE q.doc IS NOT NULL"
      " UNION ALL SELECT ('7e571111-0000-4000-8000-000000000' || n || m)::uuid, 'TRY', try FROM " + lines +
      " WHERE try IS NOT NULL");

  auto pg = app_db();
  pg->query("DELETE FROM dfusr_piyasa WHERE dfusr_id IN (990901, 990902)", {});
  pg->query("INSERT INTO dfusr_piyasa (dfusr_id, piyasa_code, is_allowed) VALUES (990901, 'qol ', true),"
            " (990901, 'QOX', false), (990902, 'QOL', false)",
            {});
}

// A request as the route guard hands it on: the caller's claims attached.
inline http::Request request_as(const std::string& role, int64_t id, const std::string& method,
                                const std::string& target, const std::string& body = {}) {
  auto req = http::make_request(method, target, body);
  auto claims = std::make_shared<auth::Claims>();
  claims->ID = id;
  claims->Username = role == "admin" ? "admin" : " ayse.test ";
  claims->RoleCode = role;
  req.ctx.claims = claims;
  return req;
}

// The ERP stand-in inside one transaction that is never committed: what a
// test changes in it (such as removing every dollar rate) is gone after it.
class RolledBackErp : public db::ErpDb {
 public:
  RolledBackErp() : tx_(erp_db()->begin()) {}
  ~RolledBackErp() override { tx_->rollback(); }
  db::ErpDialect dialect() const override { return erp_db()->dialect(); }
  void ping() override {}
  db::ResultSet query(const db::ErpStatement& stmt, const db::Params& params, std::chrono::seconds) override {
    return tx_->query(stmt, params);
  }
  std::unique_ptr<db::ErpTx> begin() override { throw db::DbError("nested transaction"); }
  void exec(const std::string& sql) { tx_->query(db::ErpStatement{"test", "", sql}, {}); }

 private:
  std::unique_ptr<db::ErpTx> tx_;
};

}  // namespace korvel::testing
