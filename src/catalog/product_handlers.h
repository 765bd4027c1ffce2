#pragma once
// GET /api/products, /api/product-detail, /api/product-colors,
// /api/product-colorsize and /api/product-secondcolor: the look-ups that
// narrow an order line step by step. All five refuse a request without the
// caller's claims and apply no market filter.
#include "deps/app_deps.h"

namespace korvel::catalog {

void GetProductListHandler(const AppDeps& deps, http::Request& req, http::Response& res);
void GetProductDetailHandler(const AppDeps& deps, http::Request& req, http::Response& res);
void GetProductColorsHandler(const AppDeps& deps, http::Request& req, http::Response& res);
void GetProductColorSizesHandler(const AppDeps& deps, http::Request& req, http::Response& res);
void GetProductSecondColorsHandler(const AppDeps& deps, http::Request& req, http::Response& res);

}  // namespace korvel::catalog
