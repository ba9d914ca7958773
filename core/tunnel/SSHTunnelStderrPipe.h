// The read end of a tunnel client's error pipe, read on the supervisor's queue as data arrives.
#pragma once

#include <array>
#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vornterm::detail {

// Created on any thread; afterwards every operation runs on the queue, so bytes are consumed in
// order by exactly one reader and a final drain sees whatever the readers have not taken. The
// descriptor joins the event loop only in startReading, on the queue, so no readiness edge can
// pass before the first wait is queued.
class SSHTunnelStderrPipe : public std::enable_shared_from_this<SSHTunnelStderrPipe> {
public:
    using ChunkHandler = std::function<void(std::string_view chunk)>;

    // Takes ownership of the non-blocking read descriptor.
    SSHTunnelStderrPipe(asio::io_context& context, int readDescriptor);
    SSHTunnelStderrPipe(const SSHTunnelStderrPipe&) = delete;
    SSHTunnelStderrPipe& operator=(const SSHTunnelStderrPipe&) = delete;
    ~SSHTunnelStderrPipe();

    // Queue only. Hands every chunk that becomes readable to the handler until the end of the
    // stream or close().
    void startReading(ChunkHandler handler);
    // Queue only. Stops the reader, reads what is left without waiting and closes; a read
    // failure counts as nothing.
    std::string drainAndClose();
    // Queue only. Stops the reader and closes; failures are ignored.
    void close();

private:
    void waitForData();
    // Reads until the pipe is empty; false once the stream has ended or failed.
    bool readAvailable(std::string& into);

    asio::io_context& m_context;
    int m_readDescriptor; // owned until startReading hands it to m_descriptor; -1 once closed
    std::optional<asio::posix::stream_descriptor> m_descriptor;
    ChunkHandler m_handler;
};

} // namespace vornterm::detail
