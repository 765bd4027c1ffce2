#pragma once
// The two ways a handler answers: a plain-text error reply or a JSON body.
#include "http/message.h"

#include <memory>
#include <string>
#include <string_view>

namespace korvel::http {

inline constexpr std::string_view kJsonUtf8 = "application/json; charset=utf-8";

// Status, "text/plain; charset=utf-8", "X-Content-Type-Options: nosniff",
// and the message followed by a line break; replaces any earlier body and
// content type.
void write_error(Response& res, int status, std::string_view message);

// A JSON document (already ending in a line break) with the given status.
void write_json(Response& res, int status, std::string body, std::string_view content_type = kJsonUtf8);
// The same for a document that is kept and shared (a cached answer).
void write_json(Response& res, int status, std::shared_ptr<const std::string> body,
                std::string_view content_type = kJsonUtf8);

// The standard reason phrase of a status ("Forbidden" for 403).
std::string_view reason_phrase(int status);

}  // namespace korvel::http
