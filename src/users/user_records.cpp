/*
 * Converts user records to JSON and request bodies back into records. Decoding parses the body
 * into an object, then fills a UserWrite field by field; the three lists of objects share one
 * template that takes a reader for a single element. A list of the wrong type throws, so the
 * caller gets a complete record or none.
 */
#include "users/user_records.h"

#include "base/json_reader.h"
#include "base/json_writer.h"

#include <boost/json.hpp>

namespace korvel::users {
namespace {

void write_option(json::Writer& w, const DeptOption& o) {
  w.begin_object().key("code").string(o.Code);
  if (!o.Title.empty()) w.key("title").string(o.Title);
  w.end_object();
}

// A null element gives an empty option, which still takes its place in the list.
// {"code":["A","B"]} reads as "A", and {"code":7} as an empty code without failing the body.
DeptOption read_dept_option(const boost::json::value& v, std::string_view key) {
  DeptOption o;
  if (v.is_null()) return o;
  const auto& obj = json::as_object(v, key);
  if (const auto* code = json::find(obj, "code")) {
    if (code->is_string()) {
      o.Code = std::string(code->get_string());
    } else if (code->is_array() && !code->get_array().empty() && code->get_array()[0].is_string()) {
      o.Code = std::string(code->get_array()[0].get_string());
    }
  }
  json::read(obj, "title", o.Title);
  return o;
}

// Stricter than the department reader: both fields go through json::read, so a user name that is
// not a text fails the body instead of becoming empty.
NebimOption read_nebim_option(const boost::json::value& v, std::string_view key) {
  NebimOption o;
  if (v.is_null()) return o;
  const auto& obj = json::as_object(v, key);
  json::read(obj, "username", o.Username);
  json::read(obj, "user_group_code", o.UserGroupCode);
  return o;
}

// A missing key and a null both leave the list empty; another type that is not a list throws.
// Elements are appended in body order, duplicates included, and the key serves only to name the
// field in errors.
template <typename T, typename Read>
void read_list(const boost::json::object& obj, std::string_view key, std::vector<T>& out, Read&& read_one) {
  const auto* v = json::find(obj, key);
  if (!v || v->is_null()) return;
  if (!v->is_array()) throw json::DecodeError("json: cannot unmarshal into field " + std::string(key) + " (not a list)");
  for (const auto& item : v->get_array()) out.push_back(read_one(item, key));
}

}  // namespace

void WriteUserListRow(json::Writer& w, const UserListRow& row) {
  w.begin_object();
  w.key("id").integer(row.ID);
  w.key("code").string(row.Code);
  w.key("is_active").boolean(row.IsActive);
  // Tests for presence, not for content: a stored empty text is still written as "".
  if (row.NebimUsername) w.key("nebim_username").string(*row.NebimUsername);
  if (row.UserGroupCode) w.key("user_group_code").string(*row.UserGroupCode);
  w.key("role_names").string(row.RoleNames);
  w.key("department_names").string(row.DepartmentNames);
  w.key("piyasa_names").string(row.PiyasaNames);
  w.end_object();
}

void WriteUserDetail(json::Writer& w, const UserDetail& u) {
  w.begin_object();
  w.key("id").integer(u.ID);
  w.key("code").string(u.Code);
  w.key("is_active").boolean(u.IsActive);
  w.key("full_name").string(u.FullName);
  w.key("email").string(u.Email);
  w.key("mobile").string(u.Mobile);
  w.key("address").string(u.Address);
  w.key("has_password").boolean(u.HasPassword);
  w.key("roles").list_or_null(u.Roles, [](json::Writer& w, const std::string& r) { w.string(r); });
  w.key("departments").list_or_null(u.Departments, write_option);
  w.key("piyasalar").list_or_null(u.Piyasalar, write_option);
  w.key("nebim_users").list_or_null(u.NebimUsers, [](json::Writer& w, const NebimOption& n) {
    // Unlike a department's title, an empty user group is written out, so both keys are there for
    // each account.
    w.begin_object().key("username").string(n.Username).key("user_group_code").string(n.UserGroupCode).end_object();
  });
  w.end_object();
}

// The result does not tell a missing key from a zero value: a body without "is_active" reads as
// false, and one without "roles" as an empty list, just as if the client had sent those values.
UserWrite DecodeUserWrite(std::string_view body) {
  auto obj = json::decode_object(body);
  UserWrite u;
  json::read(obj, "code", u.Code);
  json::read(obj, "is_active", u.IsActive);
  json::read(obj, "full_name", u.FullName);
  json::read(obj, "email", u.Email);
  json::read(obj, "mobile", u.Mobile);
  json::read(obj, "address", u.Address);
  json::read(obj, "roles", u.Roles);
  read_list(obj, "departments", u.Departments, read_dept_option);
  read_list(obj, "piyasalar", u.Piyasalar, read_dept_option);
  read_list(obj, "nebim_users", u.NebimUsers, read_nebim_option);
  return u;
}

}  // namespace korvel::users
