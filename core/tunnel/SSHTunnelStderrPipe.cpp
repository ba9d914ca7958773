// SSHTunnelStderrPipe: readiness waits on the pipe, non-blocking reads, drain and close.
#include "core/tunnel/SSHTunnelStderrPipe.h"

#include <cerrno>
#include <unistd.h>

namespace vornterm::detail {

// The descriptor stays a raw int until startReading wraps it in an Asio stream_descriptor, and
// from then on it is closed through that wrapper. Each readiness wait reads the pipe dry, hands
// the chunk to the handler and re-arms unless the stream ended. drainAndClose collects whatever is
// left.
SSHTunnelStderrPipe::SSHTunnelStderrPipe(asio::io_context& context, int readDescriptor)
    : m_context(context)
    , m_readDescriptor(readDescriptor) {}

SSHTunnelStderrPipe::~SSHTunnelStderrPipe() {
    // Once wrapped, the stream_descriptor closes the descriptor when it is destroyed, so closing
    // it here too would close it twice.
    if (!m_descriptor && m_readDescriptor >= 0) {
        ::close(m_readDescriptor);
    }
}

void SSHTunnelStderrPipe::startReading(ChunkHandler handler) {
    // If the pipe is already closed or already reading, a second call keeps the first handler and
    // wait.
    if (m_readDescriptor < 0 || m_descriptor) {
        return;
    }
    m_handler = std::move(handler);
    m_descriptor.emplace(m_context, m_readDescriptor);
    waitForData();
}

void SSHTunnelStderrPipe::waitForData() {
    // Waiting for readiness and reading here (rather than an asynchronous read) keeps every
    // byte either consumed by a handler that has run or still in the pipe for the final drain.
    m_descriptor->async_wait(asio::posix::stream_descriptor::wait_read,
                             [self = shared_from_this()](const asio::error_code& error) {
                                 // An aborted wait, which close() causes, or an already closed
                                 // descriptor ends the loop without reading.
                                 if (error || self->m_readDescriptor < 0) {
                                     return;
                                 }
                                 std::string chunk;
                                 bool isOpen = self->readAvailable(chunk);
                                 if (!chunk.empty() && self->m_handler) {
                                     self->m_handler(chunk);
                                 }
                                 if (isOpen) {
                                     self->waitForData();
                                 }
                             });
}

bool SSHTunnelStderrPipe::readAvailable(std::string& into) {
    char buffer[4096];
    for (;;) {
        ssize_t count = ::read(m_readDescriptor, buffer, sizeof buffer);
        if (count > 0) {
            into.append(buffer, static_cast<std::size_t>(count));
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // True only when the pipe is empty but still open; a zero read (the writer closed) or any
        // other error gives false.
        return count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

std::string SSHTunnelStderrPipe::drainAndClose() {
    std::string rest;
    if (m_readDescriptor >= 0) {
        readAvailable(rest);
    }
    close();
    return rest;
}

void SSHTunnelStderrPipe::close() {
    if (m_readDescriptor < 0) {
        return;
    }
    // Closing through the wrapper cancels its pending wait, whose handler then sees an error and
    // returns.
    if (m_descriptor) {
        asio::error_code ignored;
        m_descriptor->close(ignored);
    } else {
        ::close(m_readDescriptor);
    }
    m_readDescriptor = -1;
}

} // namespace vornterm::detail
