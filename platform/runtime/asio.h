// The asynchronous kit is built on Boost.Asio with C++20 coroutines. Everything in orvane spells
// it `asio::` through this alias.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace orvane {
namespace asio = boost::asio;
}  // namespace orvane
