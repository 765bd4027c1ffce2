#pragma once
// The JSON records of the user administration screens.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::json {
class Writer;
}

namespace korvel::users {

struct UserListRow {
  int64_t ID = 0;                              // "id"
  std::string Code;                            // "code" (the user name)
  bool IsActive = false;                       // "is_active"
  std::optional<std::string> NebimUsername;    // "nebim_username", left out when absent
  std::optional<std::string> UserGroupCode;    // "user_group_code", left out when absent
  std::string RoleNames;                       // "role_names"
  std::string DepartmentNames;                 // "department_names"
  std::string PiyasaNames;                     // "piyasa_names"
};

// A department or market: a code with an optional title.
struct DeptOption {
  std::string Code;   // "code"
  std::string Title;  // "title", left out when empty
};

// A linked ERP user account.
struct NebimOption {
  std::string Username;       // "username"
  std::string UserGroupCode;  // "user_group_code"
};

struct UserDetail {
  int64_t ID = 0;
  std::string Code;
  bool IsActive = false;
  std::string FullName, Email, Mobile, Address;
  bool HasPassword = false;
  std::vector<std::string> Roles;
  std::vector<DeptOption> Departments;
  std::vector<DeptOption> Piyasalar;
  std::vector<NebimOption> NebimUsers;
};

// The body of a user save or creation.
struct UserWrite {
  std::string Code;
  bool IsActive = false;
  std::string FullName, Email, Mobile, Address;
  std::vector<std::string> Roles;
  std::vector<DeptOption> Departments;
  std::vector<DeptOption> Piyasalar;
  std::vector<NebimOption> NebimUsers;
};

void WriteUserListRow(json::Writer& w, const UserListRow& row);
// Lists with no element are written as null.
void WriteUserDetail(json::Writer& w, const UserDetail& user);

// Reads a save or creation body: unknown keys are ignored, missing ones
// keep the zero value. A department or market code is read leniently (a
// text; the first element of a list when that is a text; otherwise empty),
// but a title that is not a text fails the body. Throws json::DecodeError.
UserWrite DecodeUserWrite(std::string_view body);

}  // namespace korvel::users
