/*
 * Gathers an answer in a buffer and passes it to the response's sink in pieces, falling back to a
 * plain body when nothing has been sent by the time finish() runs.
 */
#include "http/body_stream.h"

namespace korvel::http {

BodyStream::BodyStream(Response& res, int status, std::string_view content_type) : res_(res) {
  res_.status = status;
  res_.headers.erase("Content-Length");
  res_.headers.set("Content-Type", std::string(content_type));
  res_.body.clear();
  res_.shared_body.reset();
  // Appending comes before the size check, so the buffer can pass kPiece by one write; the extra
  // 16 KiB absorbs small overshoots without reallocating.
  buffer_.reserve(kPiece + kPiece / 4);
}

void BodyStream::write(std::string_view bytes) {
  buffer_ += bytes;
  flush_if_full();
}

void BodyStream::flush_if_full() {
  if (buffer_.size() >= kPiece) send_piece();
}

void BodyStream::send_piece() {
  if (!res_.sink) {
    // No connection (a handler called directly): the answer collects.
    res_.body += buffer_;
    buffer_.clear();
    return;
  }
  if (!res_.sink->send(res_, buffer_)) throw ClientGone();
  buffer_.clear();
}

void BodyStream::finish() {
  if (!res_.sink || !res_.sink->started()) {
    // Never sent: an ordinary answer with its length.
    res_.body += buffer_;
    buffer_ = std::string();
    return;
  }
  if (!buffer_.empty()) send_piece();
  if (!res_.sink->finish()) throw ClientGone();
}

}  // namespace korvel::http
