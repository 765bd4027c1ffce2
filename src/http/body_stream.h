#pragma once
// An answer written while it is produced, for lists that grow with the
// database: it goes out in pieces of kPiece bytes as they fill (chunked
// transfer encoding), so it is never held whole, and a client that does not
// read holds the producer at the next piece. An answer that ends within its
// first piece goes out as an ordinary one, with its length.
//
// A failure before the first piece has gone out is answered as usual (the
// error reply replaces what was written); after it, the connection is
// closed without the last chunk, so the client sees a broken answer rather
// than a short one that parses.
#include "http/message.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvel::http {

// The client has gone or stopped reading: the answer cannot be completed.
struct ClientGone : std::runtime_error {
  ClientGone() : std::runtime_error("the client stopped taking the answer") {}
};

class BodyStream {
 public:
  static constexpr size_t kPiece = 64 * 1024;

  // Starts res's answer with status and content type.
  BodyStream(Response& res, int status, std::string_view content_type);

  // Takes more of the answer; sends a piece once kPiece bytes wait. Throws
  // ClientGone.
  void write(std::string_view bytes);
  // The text waiting to go out, for writers that append to it directly;
  // call flush_if_full() afterwards.
  std::string& buffer() { return buffer_; }
  void flush_if_full();
  // Ends the answer. Throws ClientGone.
  void finish();

 private:
  void send_piece();

  Response& res_;
  std::string buffer_;
};

}  // namespace korvel::http
