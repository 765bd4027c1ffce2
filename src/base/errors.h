#pragma once
// Why feature code could not give its result. Features return values and
// throw one of these (or let a database error through, which is a
// DatabaseFailure); they never choose an HTTP status. Each route's handler
// maps them to its own status and text (http/failures.h).
//
// The message is what the route's text needs: the id that was not found,
// the field that was wrong, the database's own words.
#include <stdexcept>
#include <string>

namespace korvel {

class DomainError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The thing asked for does not exist (or is not there for this caller).
struct NotFound : DomainError {
  using DomainError::DomainError;
};

// The request's data cannot be used as it stands.
struct InvalidInput : DomainError {
  using DomainError::DomainError;
};

// The caller may not do this.
struct Forbidden : DomainError {
  using DomainError::DomainError;
};

// No capacity now; the same request may succeed later.
struct Busy : DomainError {
  using DomainError::DomainError;
};

// A database refused or failed a statement, or a row could not be read.
struct DatabaseFailure : DomainError {
  using DomainError::DomainError;
};

}  // namespace korvel
