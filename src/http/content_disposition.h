#pragma once
// Content-Disposition values for files the service sends.
#include <string>
#include <string_view>

namespace korvel::http {

// `disposition; filename="name"`, with quotes, backslashes and control
// characters in the name replaced by "_" so the value cannot end early or
// split the header. A name that is not plain ASCII also gets an RFC 6266
// `filename*=UTF-8''...` with the exact name percent-encoded, which browsers
// prefer; the plain form then carries "_" for every byte outside ASCII.
std::string content_disposition(std::string_view disposition, std::string_view filename);

}  // namespace korvel::http
