#pragma once
// The body type answers go out with. The text is held by a shared pointer,
// so an answer kept in a cache is written from the cache's own bytes, and
// an answer built for one request is moved in without a copy.
#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace korvel::http {

struct SharedTextBody {
  using value_type = std::shared_ptr<const std::string>;

  static std::uint64_t size(const value_type& text) { return text ? text->size() : 0; }

  class writer {
   public:
    using const_buffers_type = boost::asio::const_buffer;

    template <bool isRequest, class Fields>
    writer(const boost::beast::http::header<isRequest, Fields>&, const value_type& text) : text_(text) {}

    void init(boost::beast::error_code& ec) { ec = {}; }

    // The whole text in one buffer, and no more after it.
    boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& ec) {
      ec = {};
      if (!text_ || text_->empty()) return boost::none;
      return std::make_pair(const_buffers_type(text_->data(), text_->size()), false);
    }

   private:
    const value_type& text_;
  };
};

}  // namespace korvel::http
