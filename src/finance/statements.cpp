/*
 * Turns ERP query results into statement and invoice-line structs, and those structs into JSON.
 * Each query function binds its parameters, fills the placeholders of a SQL text, runs it and
 * passes the rows one by one to a reader, which takes cells by position from a column table in the
 * header, so the SELECT order and those tables have to change together. Encoding is a separate
 * step on the finished vectors. The queries leave a header's Details empty, so nested lines appear
 * in the JSON only if a caller attaches them first.
 */
#include "finance/statements.h"

#include "base/json_writer.h"
#include "base/utf8.h"
#include "db/row_scan.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include "sql/statements.h"

namespace korvel::finance {
namespace {

// Serves both as the element callback of StatementDetailsJson and for the nested "details" array,
// so a line has the same form in either place.
void write_detail(json::Writer& w, const StatementDetail& d) {
  w.begin_object()
      .key("belge_tarihi").string(d.BelgeTarihi)
      .key("belge_ref_numarasi").string(d.BelgeRefNumarasi)
      .key("urun_ana_grubu").string(d.UrunAnaGrubu)
      .key("urun_alt_grubu").string(d.UrunAltGrubu)
      .key("yetiskin_garson").string(d.YetiskinGarson)
      .key("fit").string(d.Fit)
      .key("icerik").string(d.Icerik)
      .key("urun_kodu").string(d.UrunKodu)
      .key("urun_rengi").string(d.UrunRengi)
      .key("toplam_adet").number(d.ToplamAdet)
      .key("toplam_fiyat").number(d.ToplamFiyat)
      .key("toplam_tutar").number(d.ToplamTutar)
      .end_object();
}

}  // namespace

// Reads rows of both statement queries. That works because kPdfStatementColumns starts with the
// twelve columns of kStatementColumns in the same order; a column inserted into one table has to
// go into the other at the same place.
StatementHeader ReadStatementRow(const db::ResultSet& rs, const db::Row& row) {
  constexpr const auto& c = kPdfStatementColumns;  // the statement's columns and one more
  StatementHeader h;
  h.CariKod = db::TextOrEmpty(rs, row, db::column_at(c, "Cari_Kod"));
  h.CariIsim = db::TextOrEmpty(rs, row, db::column_at(c, "Cari_Isim"));
  h.BelgeTarihi = db::TextOrEmpty(rs, row, db::column_at(c, "Belge_Tarihi"));
  h.VadeTarihi = db::TextOrEmpty(rs, row, db::column_at(c, "Vade_Tarihi"));
  h.BelgeNo = db::TextOrEmpty(rs, row, db::column_at(c, "Belge_No"));
  h.IslemTipi = db::TextOrEmpty(rs, row, db::column_at(c, "Islem_Tipi"));
  h.Aciklama = db::TextOrEmpty(rs, row, db::column_at(c, "Aciklama"));
  h.ParaBirimi = db::TextOrEmpty(rs, row, db::column_at(c, "Para_Birimi"));
  h.Borc = db::FloatOrZero(rs, row, db::column_at(c, "Borc"));
  h.Alacak = db::FloatOrZero(rs, row, db::column_at(c, "Alacak"));
  h.Bakiye = db::FloatOrZero(rs, row, db::column_at(c, "Bakiye"));
  // Stays optional, so a missing value remains distinct from an empty one in the struct;
  // StatementHeadersJson turns it into "".
  h.Parislemler = row.opt_text(db::column_at(c, "Parislemler"));
  // The column has index 12, so a row of 13 cells supplies it, while a plain statement row of 12
  // cells keeps the default 0.
  if (constexpr size_t i = db::column_at(c, "Hareket_Sirasi"); row.size() > i) h.HareketSirasi = row.int64(i);
  return h;
}

StatementDetail ReadDetailRow(const db::ResultSet& rs, const db::Row& row) {
  constexpr const auto& c = kStatementDetailColumns;
  auto text = [&](size_t i) { return db::TextOrEmpty(rs, row, i); };
  auto number = [&](size_t i) { return db::FloatOrZero(rs, row, i); };
  // The initialisers are matched to the fields by position. Nine strings stand in a row, so two
  // swapped ones would still compile and put values under the wrong JSON keys.
  return StatementDetail{text(db::column_at(c, "Belge_Tarihi")),    text(db::column_at(c, "Belge_Ref_Numarasi")),
                         text(db::column_at(c, "Urun_Ana_Grubu")),  text(db::column_at(c, "Urun_Alt_Grubu")),
                         text(db::column_at(c, "Yetiskin_Garson")), text(db::column_at(c, "Fit")),
                         text(db::column_at(c, "Icerik")),          text(db::column_at(c, "Urun_Kodu")),
                         text(db::column_at(c, "Urun_Rengi")),      number(db::column_at(c, "Toplam_Adet")),
                         number(db::column_at(c, "Toplam_Fiyat")),  number(db::column_at(c, "Toplam_Tutar"))};
}

std::vector<StatementHeader> GetStatements(db::ErpDb& erp, const StatementParams& p, const AccountScope& scope) {
  // The language is not bound: the customer names carry no language
  // condition here (the PDF documents read the Turkish names).
  db::Params params{db::Param::str(p.StartDate).named("startdate"), db::Param::str(p.EndDate).named("enddate"),
                    db::Param::str(NormalizeAccountCode(p.AccountCode)).named("Carikod")};
  // The kinds follow three named parameters, so the first kind is the fourth parameter. That is
  // the 4 passed to WithParamList below; adding another parameter before this loop means raising
  // it.
  for (const auto& kind : p.Parislemler) params.push_back(db::Param::str(kind));
  auto stmt = WithParamList(WithAccountScope(db::erp_statement(sql::erp::statements), scope, "b.CurrAccCode"), "PARISLEMLER",
                            4, p.Parislemler.size());
  db::ResultSet rs;
  try {
    // Only the query is inside the try, so a read error from ReadStatementRow keeps its own text
    // and does not get the prefix.
    rs = erp.query(stmt, params);
  } catch (const db::DbError& e) {
    throw db::DbError(fmt::format("MSSQL query error: {}", e.what()));
  }
  std::vector<StatementHeader> out;
  out.reserve(rs.rows.size());
  for (const auto& row : rs.rows) out.push_back(ReadStatementRow(rs, row));
  return out;
}

std::vector<StatementDetail> GetStatementDetails(db::ErpDb& erp, const std::string& account_code,
                                                 const std::string& start_date, const std::string& end_date,
                                                 const std::vector<std::string>& parislemler,
                                                 const AccountScope& scope) {
  // The trimmed copies are what is tested, bound and counted, so " A " filters as "A".
  std::vector<std::string> kinds;
  for (const auto& k : parislemler) kinds.emplace_back(text::trim_space(k));
  // One blank value adds no condition; two blanks join to "," and do.
  const bool by_kind = !fmt::format("{}", fmt::join(kinds, ",")).empty();
  db::Params params{db::Param::str("%" + account_code + "%").named("Carikod"),
                    db::Param::str(start_date).named("StartDate"), db::Param::str(end_date).named("EndDate")};
  // These again start at position 4, after the three named parameters.
  if (by_kind)
    for (const auto& k : kinds) params.push_back(db::Param::str(k));
  // The spliced condition holds for every row when there is no kind filter and for none when there
  // is one.
  auto stmt = WithAccountScope(db::erp_statement(sql::erp::statement_details), scope, "a.CurrAccCode")
                  .splice("ALL_KINDS", by_kind ? "1=0" : "1=1");
  // The count has to equal the number of kinds bound above. For one blank value kinds.size() is 1
  // but nothing was bound, hence the explicit 0.
  stmt = WithParamList(stmt, "PARISLEMLER", 4, by_kind ? kinds.size() : 0);
  db::ResultSet rs;
  try {
    rs = erp.query(stmt, params);
  } catch (const db::DbError& e) {
    throw db::DbError(fmt::format("detay sorgu hatası: {}", e.what()));
  }
  std::vector<StatementDetail> out;
  out.reserve(rs.rows.size());
  for (const auto& row : rs.rows) out.push_back(ReadDetailRow(rs, row));
  return out;
}

std::string StatementHeadersJson(const std::vector<StatementHeader>& rows) {
  json::Writer w;
  w.list_or_null(rows, [](json::Writer& w, const StatementHeader& h) {
    // The object is left open after "bakiye" because the details may still follow; it is closed
    // after that check.
    w.begin_object()
        .key("parislemler").string(h.Parislemler.value_or(""))
        .key("cari_kod").string(h.CariKod)
        .key("cari_isim").string(h.CariIsim)
        .key("belge_tarihi").string(h.BelgeTarihi)
        .key("vade_tarihi").string(h.VadeTarihi)
        .key("belge_no").string(h.BelgeNo)
        .key("islem_tipi").string(h.IslemTipi)
        .key("aciklama").string(h.Aciklama)
        .key("para_birimi").string(h.ParaBirimi)
        .key("borc").number(h.Borc)
        .key("alacak").number(h.Alacak)
        .key("bakiye").number(h.Bakiye);
    if (!h.Details.empty()) {
      w.key("details").begin_array();
      for (const auto& d : h.Details) write_detail(w, d);
      w.end_array();
    }
    w.end_object();
  });
  return std::move(w).finish();
}

std::string StatementDetailsJson(const std::vector<StatementDetail>& rows) {
  json::Writer w;
  w.list_or_null(rows, write_detail);
  return std::move(w).finish();
}

}  // namespace korvel::finance
