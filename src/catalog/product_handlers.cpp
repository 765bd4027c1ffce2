#include "catalog/product_handlers.h"

#include "auth/claims.h"
#include "base/log.h"
#include "catalog/product_lookups.h"
#include "catalog/query_params.h"
#include "http/reply.h"

namespace korvel::catalog {
namespace {

bool has_claims(const http::Request& req) { return auth::GetClaimsFromContext(req.ctx) != nullptr; }

}  // namespace

void GetProductListHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  if (!has_claims(req)) return http::write_error(res, 401, "unauthorized");
  std::vector<Product> list;
  try {
    list = GetProductList(*deps.erp);
  } catch (const std::exception& e) {
    return http::write_error(res, 500, std::string("Ürün listesi alınamadı: ") + e.what());
  }
  http::write_json(res, 200, ProductListJson(list));
}

void GetProductDetailHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  if (!has_claims(req)) return http::write_error(res, 401, "unauthorized");
  std::string code = req.query("code");
  if (code.empty()) return http::write_error(res, 400, "Eksik parametre: code");
  ProductDetail detail;
  try {
    detail = GetProductDetail(*deps.erp, code);
  } catch (const std::exception& e) {
    logging::logf("❌ Ürün detayları alınamadı: {}", e.what());
    return http::write_error(res, 500, std::string("Veri okuma hatası: ") + e.what());
  }
  http::write_json(res, 200, ProductDetailJson(detail));
}

void GetProductColorsHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  if (!has_claims(req)) return http::write_error(res, 401, "unauthorized");
  std::string code = req.query("code");
  if (code.empty()) return http::write_error(res, 400, "Eksik parametre: code gerekli");
  std::vector<ProductColor> list;
  try {
    list = GetProductColors(*deps.erp, code,
                            [](const std::string& err) { logging::logf("Satır okunamadı: {}", err); });
  } catch (const std::exception& e) {
    return http::write_error(res, 500, std::string("Renk listesi alınamadı: ") + e.what());
  }
  logging::logf("✅ [1.COLOR] {} -> {} kayıt", code, list.size());
  http::write_json(res, 200, ProductColorsJson(list));
}

void GetProductColorSizesHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  if (!has_claims(req)) return http::write_error(res, 401, "unauthorized");
  std::string code = req.query("code");
  if (code.empty()) return http::write_error(res, 400, "Eksik parametre: code gerekli");
  std::string color = QueryOrSpace(req, "color");
  std::string color2 = QueryOrSpace(req, "color2");
  logging::logf("🎨 [COLORSIZE] İstek alındı -> code={:?} | color={:?} | color2={:?}", code, color, color2);

  std::vector<ProductColorSize> list;
  try {
    list = GetProductColorSizes(*deps.erp, code, color, color2, [](const std::string& err) {
      logging::logf("⚠️ [COLORSIZE] Satır okunamadı: {}", err);
    });
  } catch (const std::exception& e) {
    logging::logf("❌ [COLORSIZE] DB sorgu hatası: {}", e.what());
    return http::write_error(res, 500, std::string("SQL hatası: ") + e.what());
  }
  logging::logf("✅ [COLORSIZE] {} / {} / {} -> {} kayıt döndü", code, color, color2, list.size());
  http::write_json(res, 200, ProductColorSizesJson(list));
}

void GetProductSecondColorsHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  if (!has_claims(req)) return http::write_error(res, 401, "unauthorized");
  std::string code = req.query("code");
  std::string color = req.query("color");
  if (code.empty() || color.empty()) return http::write_error(res, 400, "Eksik parametre: code ve color gerekli");
  logging::logf("🎨 [2.COLOR] İstek alındı -> code={} color={}", code, color);

  std::vector<ProductSecondColor> list;
  try {
    list = GetProductSecondColors(*deps.erp, code, color,
                                  [](const std::string& err) { logging::logf("⚠️ Satır okunamadı: {}", err); });
  } catch (const std::exception& e) {
    logging::logf("❌ DB sorgu hatası: {}", e.what());
    return http::write_error(res, 500, std::string("2. renk listesi alınamadı: ") + e.what());
  }
  logging::logf("✅ [2.COLOR] {} / {} -> {} kayıt döndü", code, color, list.size());
  http::write_json(res, 200, ProductSecondColorsJson(list));
}

}  // namespace korvel::catalog
