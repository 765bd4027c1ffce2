#pragma once
// A small hand-computed book in the ERP stand-in for the statement tests:
// customer QSA 1234 (market QSM) with entries before and inside March 2025
// in TRY and USD, and customer QSB 1234 (market QSX) whose invoice carries
// the same number as one of QSA's.
//
// Period 2025-03-01..2025-03-31, kinds SATIS, TAHSILAT, CEK:
//   opening row TRY (every kind): 1000 + 50 - 300 = 750, USD 200
//   opening of listed kinds: TRY 700, USD 200
//   TRY  03-05 QS-INV-1  +500  -> 1200   (id ends ...01, but sorts first in
//   TRY  03-05 QS-TH-1   -200  -> 1000    SQL Server's identifier order)
//   TRY  03-25 QS-INV-1  -100  ->  900   (a payment with the invoice's number)
//   TRY  03-25 QS-CK-1   +100  -> 1000   (last in running order)
//   USD  03-10 QS-INV-2   +80  ->  280
#include "support/test_env.h"

#include <string>

namespace korvel::finance::testing_fixture {

inline void exec_erp(const std::string& sql) {
  ::korvel::testing::erp_db()->query(db::ErpStatement{"test", "", sql}, {});
}

inline void load_statement_fixture() {
  const char* cleanup[] = {
      "DELETE FROM trInvoiceLine WHERE InvoiceHeaderID IN (SELECT InvoiceHeaderID FROM trInvoiceHeader WHERE CurrAccCode LIKE 'QS_ 1234')",
      "DELETE FROM trInvoiceHeader WHERE CurrAccCode LIKE 'QS_ 1234'",
      "DELETE FROM trCurrAccBookATAttribute WHERE CurrAccBookID IN (SELECT CurrAccBookID FROM trCurrAccBook WHERE CurrAccCode LIKE 'QS_ 1234')",
      "DELETE FROM trCurrAccBookCurrency WHERE CurrAccBookID IN (SELECT CurrAccBookID FROM trCurrAccBook WHERE CurrAccCode LIKE 'QS_ 1234')",
      "DELETE FROM trCurrAccBook WHERE CurrAccCode LIKE 'QS_ 1234'",
      "DELETE FROM prCurrAccAttribute WHERE CurrAccCode LIKE 'QS_ 1234'",
      "DELETE FROM cdCurrAccDesc WHERE CurrAccCode LIKE 'QS_ 1234'",
      "DELETE FROM cdCurrAcc WHERE CurrAccCode LIKE 'QS_ 1234'",
  };
  for (const char* sql : cleanup) exec_erp(sql);
  exec_erp(
      "INSERT INTO cdCurrAcc (CurrAccTypeCode, CurrAccCode, CompanyCode, IsBlocked, CurrencyCode) VALUES"
      " (3, 'QSA 1234', 1, false, 'TRY'), (3, 'QSB 1234', 1, false, 'TRY')");
  exec_erp(
      "INSERT INTO cdCurrAccDesc (CurrAccTypeCode, CurrAccCode, LangCode, CurrAccDescription) VALUES"
      " (3, 'QSA 1234', 'TR', 'ŞAHİN GİYİM'), (3, 'QSB 1234', 'TR', 'BAŞKA MÜŞTERİ')");
  exec_erp(
      "INSERT INTO prCurrAccAttribute (CurrAccTypeCode, CurrAccCode, AttributeTypeCode, AttributeCode) VALUES"
      " (3, 'QSA 1234', 1, 'QSM'), (3, 'QSB 1234', 1, 'QSX')");
  // id, account, date, ref, kind, currency, debit, credit
  struct Entry {
    const char *id, *account, *date, *ref, *kind, *currency;
    int debit, credit;
  } entries[] = {
      {"0a000000-0000-4000-8000-0000000000e1", "QSA 1234", "2025-01-10", "QS-OLD-1", "SATIS", "TRY", 1000, 0},
      {"0a000000-0000-4000-8000-0000000000e2", "QSA 1234", "2025-02-05", "QS-OLD-2", "TAHSILAT", "TRY", 0, 300},
      {"0a000000-0000-4000-8000-0000000000e3", "QSA 1234", "2025-02-20", "QS-OLD-3", "", "TRY", 50, 0},
      {"0a000000-0000-4000-8000-0000000000e4", "QSA 1234", "2025-02-01", "QS-OLD-4", "SATIS", "USD", 200, 0},
      // PostgreSQL's own uuid order would put e6 before e5; SQL Server's puts e5 first.
      {"a0000000-0000-4000-8000-000000000001", "QSA 1234", "2025-03-05", "QS-INV-1", "SATIS", "TRY", 500, 0},
      {"10000000-0000-4000-8000-000000000002", "QSA 1234", "2025-03-05", "QS-TH-1", "TAHSILAT", "TRY", 0, 200},
      {"0a000000-0000-4000-8000-000000000009", "QSA 1234", "2025-03-25", "QS-CK-1", "CEK", "TRY", 100, 0},
      {"0b000000-0000-4000-8000-000000000008", "QSA 1234", "2025-03-25", "QS-INV-1", "TAHSILAT", "TRY", 0, 100},
      {"0a000000-0000-4000-8000-0000000000e8", "QSA 1234", "2025-03-10", "QS-INV-2", "SATIS", "USD", 80, 0},
      {"0a000000-0000-4000-8000-0000000000e9", "QSA 1234", "2025-04-02", "QS-LATE", "SATIS", "TRY", 999, 0},
      {"0a000000-0000-4000-8000-0000000000f1", "QSB 1234", "2025-03-05", "QS-INV-1", "SATIS", "TRY", 7000, 0},
  };
  for (const auto& e : entries) {
    exec_erp(std::string("INSERT INTO trCurrAccBook (CurrAccBookID, CurrAccTypeCode, CurrAccCode, DocumentDate, DueDate,"
                         " RefNumber, BaseApplicationCode, LineDescription, DocCurrencyCode) VALUES ('") +
             e.id + "', 3, '" + e.account + "', '" + e.date + "', '" + e.date + "', '" + e.ref + "', 'Test', 'Açıklama " +
             e.ref + "', '" + e.currency + "')");
    exec_erp(std::string("INSERT INTO trCurrAccBookCurrency (CurrAccBookID, CurrencyCode, Debit, Credit) VALUES ('") +
             e.id + "', '" + e.currency + "', " + std::to_string(e.debit) + ", " + std::to_string(e.credit) + ")");
    exec_erp(std::string("INSERT INTO trCurrAccBookATAttribute (CurrAccBookID, AttributeTypeCode, AttributeCode) VALUES ('") +
             e.id + "', 1, '" + e.kind + "')");
  }
  // Invoices: QSA's QS-INV-1 (one item twice, one item without attributes, a
  // negative price), QSA's QS-INV-2 in USD, and QSB's own QS-INV-1.
  exec_erp(
      "INSERT INTO trInvoiceHeader (InvoiceHeaderID, InvoiceNumber, InvoiceDate, CurrAccTypeCode, CurrAccCode,"
      " DocCurrencyCode, CurrAccBookID) VALUES"
      " ('0c000000-0000-4000-8000-000000000001', 'QS-INV-1', '2025-03-05', 3, 'QSA 1234', 'TRY', 'a0000000-0000-4000-8000-000000000001'),"
      " ('0c000000-0000-4000-8000-000000000002', 'QS-INV-2', '2025-03-10', 3, 'QSA 1234', 'USD', '0a000000-0000-4000-8000-0000000000e8'),"
      " ('0c000000-0000-4000-8000-000000000003', 'QS-INV-1', '2025-03-05', 3, 'QSB 1234', 'TRY', '0a000000-0000-4000-8000-0000000000f1')");
  exec_erp(
      "INSERT INTO trInvoiceLine (InvoiceLineID, InvoiceHeaderID, SortOrder, ItemTypeCode, ItemCode, ColorCode, Qty1, Price)"
      " VALUES"
      " ('0d000000-0000-4000-8000-000000000001', '0c000000-0000-4000-8000-000000000001', 1, 1, 'VR25Y-TKM-002', 'GRI', 2, 100),"
      " ('0d000000-0000-4000-8000-000000000002', '0c000000-0000-4000-8000-000000000001', 2, 1, 'VR25Y-TKM-002', 'GRI', 3, 110),"
      " ('0d000000-0000-4000-8000-000000000003', '0c000000-0000-4000-8000-000000000001', 3, 1, 'QS-NOATTR', 'X', 1, -50),"
      " ('0d000000-0000-4000-8000-000000000004', '0c000000-0000-4000-8000-000000000002', 1, 1, 'VR25Y-TKM-002', 'GRI', 1, 80),"
      " ('0d000000-0000-4000-8000-000000000005', '0c000000-0000-4000-8000-000000000003', 1, 1, 'VR25Y-TKM-002', 'GRI', 100, 1)");
}

}  // namespace korvel::finance::testing_fixture
