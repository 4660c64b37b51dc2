// The HTTP (or HTTPS) server with a bound on a request's head. The installed httplib reads a
// request line or a header line until its end however long it is, and any number of header
// lines, so a client streaming headers held the memory it sent. Here every connection is read
// through a stream of our own that refuses a request whose head (request line and headers)
// passes a byte bound; the rest of the protocol is httplib's.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>

namespace httplib {
class Server;
}

namespace gameserver {

// A plain server, or an https one when both files are given. maxHeadBytes bounds each request's
// head; a longer one is answered 400 and its connection closed.
std::unique_ptr<httplib::Server> makeBoundedServer(const std::filesystem::path& certFile,
                                                   const std::filesystem::path& keyFile, size_t maxHeadBytes);

// Called from the pre-routing handler: the head of the request being served on this thread is
// in, so what is read next is its body and counts no more against the bound.
void headIsIn();

} // namespace gameserver
