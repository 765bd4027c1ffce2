#pragma once
// Customer account statements from the ERP: the statement rows with
// opening balance and running balance per currency (GET /api/statements)
// and the invoice-line breakdown (GET /api/statements/{id}/details).
#include "db/erp.h"
#include "db/erp_columns.h"
#include "finance/statement_scope.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::finance {

struct StatementParams {
  std::string StartDate;  // YYYY-MM-DD as sent
  std::string EndDate;
  std::string AccountCode;  // a code or a part of one
  std::string LangCode;
  std::vector<std::string> Parislemler;  // transaction kinds (ATAtt01 values)
};

struct StatementDetail {
  std::string BelgeTarihi;       // "belge_tarihi"
  std::string BelgeRefNumarasi;  // "belge_ref_numarasi"
  std::string UrunAnaGrubu;      // "urun_ana_grubu"
  std::string UrunAltGrubu;      // "urun_alt_grubu"
  std::string YetiskinGarson;    // "yetiskin_garson"
  std::string Fit;               // "fit"
  std::string Icerik;            // "icerik"
  std::string UrunKodu;          // "urun_kodu"
  std::string UrunRengi;         // "urun_rengi"
  double ToplamAdet = 0;         // "toplam_adet"
  double ToplamFiyat = 0;        // "toplam_fiyat"
  double ToplamTutar = 0;        // "toplam_tutar"
};

struct StatementHeader {
  std::string CariKod;      // "cari_kod"
  std::string CariIsim;     // "cari_isim"
  std::string BelgeTarihi;  // "belge_tarihi"
  std::string VadeTarihi;   // "vade_tarihi"
  std::string BelgeNo;      // "belge_no"
  std::string IslemTipi;    // "islem_tipi"
  std::string Aciklama;     // "aciklama"
  std::string ParaBirimi;   // "para_birimi"
  double Borc = 0;          // "borc"
  double Alacak = 0;        // "alacak"
  double Bakiye = 0;        // "bakiye"
  std::optional<std::string> Parislemler;  // "parislemler", "" when NULL
  std::vector<StatementDetail> Details;    // "details", left out when empty
  // The documents only: the entry's position in its running balance (0 on
  // the opening row). Not part of the JSON form.
  int64_t HareketSirasi = 0;
};

using db::ColumnClass;

// The columns ReadStatementRow reads, of the statement and of the PDF
// documents' statement (which adds the running position).
inline constexpr db::ErpColumn kStatementColumns[] = {
    {"Cari_Kod", ColumnClass::Text},    {"Cari_Isim", ColumnClass::Text},   {"Belge_Tarihi", ColumnClass::Text},
    {"Vade_Tarihi", ColumnClass::Text}, {"Belge_No", ColumnClass::Text},    {"Islem_Tipi", ColumnClass::Text},
    {"Aciklama", ColumnClass::Text},    {"Para_Birimi", ColumnClass::Text}, {"Borc", ColumnClass::Decimal},
    {"Alacak", ColumnClass::Decimal},   {"Bakiye", ColumnClass::Decimal},   {"Parislemler", ColumnClass::Text},
};
inline constexpr db::ErpColumn kPdfStatementColumns[] = {
    {"Cari_Kod", ColumnClass::Text},    {"Cari_Isim", ColumnClass::Text},   {"Belge_Tarihi", ColumnClass::Text},
    {"Vade_Tarihi", ColumnClass::Text}, {"Belge_No", ColumnClass::Text},    {"Islem_Tipi", ColumnClass::Text},
    {"Aciklama", ColumnClass::Text},    {"Para_Birimi", ColumnClass::Text}, {"Borc", ColumnClass::Decimal},
    {"Alacak", ColumnClass::Decimal},   {"Bakiye", ColumnClass::Decimal},   {"Parislemler", ColumnClass::Text},
    {"Hareket_Sirasi", ColumnClass::Integer},
};
// The columns ReadDetailRow reads, of both invoice-line breakdowns.
inline constexpr db::ErpColumn kStatementDetailColumns[] = {
    {"Belge_Tarihi", ColumnClass::Text},      {"Belge_Ref_Numarasi", ColumnClass::Text},
    {"Urun_Ana_Grubu", ColumnClass::Text},    {"Urun_Alt_Grubu", ColumnClass::Text},
    {"Yetiskin_Garson", ColumnClass::Text},   {"Fit", ColumnClass::Text},
    {"Icerik", ColumnClass::Text},            {"Urun_Kodu", ColumnClass::Text},
    {"Urun_Rengi", ColumnClass::Text},        {"Toplam_Adet", ColumnClass::Decimal},
    {"Toplam_Fiyat", ColumnClass::Decimal},   {"Toplam_Tutar", ColumnClass::Decimal},
};

// Both throw db::DbError: "MSSQL query error: ..." / "detay sorgu hatası: ..."
// when the statement fails, the read error when a row cannot be read.
std::vector<StatementHeader> GetStatements(db::ErpDb& erp, const StatementParams& p, const AccountScope& scope);
std::vector<StatementDetail> GetStatementDetails(db::ErpDb& erp, const std::string& account_code,
                                                 const std::string& start_date, const std::string& end_date,
                                                 const std::vector<std::string>& parislemler, const AccountScope& scope);

// The rows of the statement queries, read by column position; a NULL in
// any column but Parislemler is a read error (db::DbError).
StatementHeader ReadStatementRow(const db::ResultSet& rs, const db::Row& row);
StatementDetail ReadDetailRow(const db::ResultSet& rs, const db::Row& row);

// JSON arrays; null for no rows.
std::string StatementHeadersJson(const std::vector<StatementHeader>& rows);
std::string StatementDetailsJson(const std::vector<StatementDetail>& rows);

}  // namespace korvel::finance
