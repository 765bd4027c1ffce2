#pragma once
// What handlers are given when the router is built.
#include <memory>

namespace korvel::db {
class PgPool;
class ErpDb;
}  // namespace korvel::db
namespace korvel::mail {
class Mailer;
}

namespace korvel::app {

struct AppDeps {
  std::shared_ptr<db::PgPool> pg;
  std::shared_ptr<db::ErpDb> erp;
  std::shared_ptr<mail::Mailer> mailer;  // null until mail is configured
};

}  // namespace korvel::app
