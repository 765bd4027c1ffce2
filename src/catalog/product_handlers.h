#pragma once
// The look-ups that narrow an order line step by step:
// GET /api/products, /api/product-detail, /api/product-colors,
// /api/product-colorsize and /api/product-secondcolor (all five refuse a
// request without the caller's claims), GET /api/order-inventory, and
// GET /api/orderpricelistb2b and /api/min-price (one handler). None applies
// a market filter.
#include "deps/app_deps.h"

namespace korvel::catalog {

void GetProductListHandler(const AppDeps& deps, http::Request& req, http::Response& res);
void GetProductDetailHandler(const AppDeps& deps, http::Request& req, http::Response& res);
void GetProductColorsHandler(const AppDeps& deps, http::Request& req, http::Response& res);
void GetProductColorSizesHandler(const AppDeps& deps, http::Request& req, http::Response& res);
void GetProductSecondColorsHandler(const AppDeps& deps, http::Request& req, http::Response& res);
void GetOrderInventoryHandler(const AppDeps& deps, http::Request& req, http::Response& res);
void GetOrderPriceListB2BHandler(const AppDeps& deps, http::Request& req, http::Response& res);

}  // namespace korvel::catalog
