#include "core/runtime/writer.h"

#include <cerrno>
#include <unistd.h>

#include "core/runtime/cancellation.h"

namespace runtime {

bool write_all_fd(int fd, std::string_view bytes) {
    // All of it or nothing: a stopped thread must not leave half a line behind.
    Cancellation_Off whole_write;
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            // EPIPE among them: with SIGPIPE ignored, a closed reader fails the
            // write and the bytes go nowhere; the caller carries on.
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

static bool fd_write(void* data, std::string_view bytes) {
    return write_all_fd(static_cast<int>(reinterpret_cast<intptr_t>(data)), bytes);
}

Writer stdout_writer() { return {fd_write, reinterpret_cast<void*>(intptr_t{1})}; }
Writer stderr_writer() { return {fd_write, reinterpret_cast<void*>(intptr_t{2})}; }

Allocator_Error byte_buffer_init(Byte_Buffer& b, int64_t capacity, Allocator a, Source_Code_Location loc) {
    auto made = make_dynamic_array<char>(capacity, a, loc);
    b.bytes = made.value;
    return made.error;
}

void byte_buffer_destroy(Byte_Buffer& b) { destroy(b.bytes); }

bool byte_buffer_write(Byte_Buffer& b, std::string_view bytes) {
    const int64_t n = static_cast<int64_t>(bytes.size());
    if (b.bytes.len + n > b.bytes.cap) {
        int64_t cap = b.bytes.cap < 64 ? 64 : b.bytes.cap;
        while (cap < b.bytes.len + n) cap *= 2;
        if (reserve(b.bytes, cap) != Allocator_Error::None) return false;
    }
    if (n > 0) std::memcpy(b.bytes.data + b.bytes.len, bytes.data(), bytes.size());
    b.bytes.len += n;
    return true;
}

static bool buffer_write(void* data, std::string_view bytes) {
    return byte_buffer_write(*static_cast<Byte_Buffer*>(data), bytes);
}

Writer byte_buffer_writer(Byte_Buffer& b) { return {buffer_write, &b}; }

}  // namespace runtime
