#pragma once
// Output streams as a procedure plus a data pointer: the standard streams
// (straight to the descriptor, no buffering of their own) and a growable byte
// buffer in which a whole batch is composed before one write.

#include <fmt/format.h>

#include <cstdint>
#include <string_view>

#include "core/runtime/allocator.h"
#include "core/runtime/slice.h"

namespace runtime {

/// Writes all of `bytes`; returns false when the stream failed.
using Write_Proc = bool (*)(void* data, std::string_view bytes);

/// An output stream.
struct Writer {
    Write_Proc procedure = nullptr;
    void* data = nullptr;
};

/// Writes `bytes` to the stream.
inline bool write_string(Writer w, std::string_view bytes) { return w.procedure(w.data, bytes); }

/// Formats into a small stack buffer and writes the result in one call.
template <class... Args>
bool write_fmt(Writer w, fmt::format_string<Args...> format, Args&&... args) {
    fmt::memory_buffer buf;
    fmt::format_to(std::back_inserter(buf), format, std::forward<Args>(args)...);
    return write_string(w, std::string_view(buf.data(), buf.size()));
}

/// Writes all bytes to a file descriptor, retrying short writes and EINTR.
bool write_all_fd(int fd, std::string_view bytes);

/// Standard output and standard error: each write goes straight to the descriptor.
Writer stdout_writer();
Writer stderr_writer();

/// A growable byte buffer whose storage comes from an allocator.
struct Byte_Buffer {
    Dynamic_Array<char> bytes{};
};

/// An empty buffer with `capacity` bytes of storage from `a`.
Allocator_Error byte_buffer_init(Byte_Buffer& b, int64_t capacity, Allocator a,
                                 Source_Code_Location loc = VESK_CALLER_LOCATION);
/// The buffer's content.
inline std::string_view byte_buffer_string(const Byte_Buffer& b) {
    return {b.bytes.data, static_cast<size_t>(b.bytes.len)};
}
/// Empties the buffer and keeps its storage.
inline void byte_buffer_reset(Byte_Buffer& b) { b.bytes.len = 0; }
/// Frees the storage.
void byte_buffer_destroy(Byte_Buffer& b);
/// Appends bytes; false when the storage could not grow.
bool byte_buffer_write(Byte_Buffer& b, std::string_view bytes);
/// A writer that appends to the buffer.
Writer byte_buffer_writer(Byte_Buffer& b);

}  // namespace runtime
