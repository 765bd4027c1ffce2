// Boost.JSON is compiled once, here, instead of linking a separate library.
#include <boost/json/src.hpp>
