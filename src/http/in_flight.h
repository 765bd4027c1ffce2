#pragma once
// Requests this process has read and not yet answered, all its servers
// together (an answer held back for a pause counts until it is sent). Work
// that should give way while requests wait reads it.

namespace korvel::http {

int requests_in_flight();

}  // namespace korvel::http
