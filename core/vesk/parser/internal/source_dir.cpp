#include "core/vesk/parser/internal/source_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/runtime/cancellation.h"

namespace vesk_parser {

namespace {

// A NUL-terminated copy of a path for the system calls. False when it does not
// fit or holds a NUL byte, which would silently name another path.
bool to_c_path(std::string_view path, char (&out)[PATH_MAX]) {
    if (path.size() >= sizeof(out) || path.find('\0') != std::string_view::npos) return false;
    std::memcpy(out, path.data(), path.size());
    out[path.size()] = '\0';
    return true;
}

// A copy of `s` from `a`; false when `a` could not supply it.
bool copy_string(std::string_view s, runtime::Allocator a, std::string_view* out) {
    const runtime::With_Error<std::string_view> made = runtime::clone_string(s, a);
    *out = made.value;
    return made.error == runtime::Allocator_Error::None;
}

}  // namespace

Path_Result absolute_path(std::string_view path, runtime::Allocator a) {
    char c_path[PATH_MAX];
    if (!to_c_path(path.empty() ? std::string_view(".") : path, c_path)) return {};
    char resolved[PATH_MAX];
    if (realpath(c_path, resolved) == nullptr) return {};
    Path_Result result;
    result.ok = copy_string(resolved, a, &result.path);
    return result;
}

Source_Listing list_source_files(std::string_view dir, runtime::Allocator a) {
    // Listing a directory is short and bounded; closedir must run whatever happens.
    runtime::Cancellation_Off whole_listing;
    Source_Listing listing;
    char c_dir[PATH_MAX];
    if (!to_c_path(dir, c_dir)) return listing;

    DIR* d = opendir(c_dir);
    if (d == nullptr) {
        listing.status = errno == ENOTDIR ? Listing_Status::Not_A_Directory : Listing_Status::Failed;
        return listing;
    }

    runtime::Dynamic_Array<std::string_view> names;
    names.allocator = a;
    bool failed = false;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(d);
        if (entry == nullptr) {
            failed = errno != 0;
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || !name.ends_with(".vesk")) continue;
        std::string_view copy;
        if (!copy_string(name, a, &copy) || runtime::append(names, copy) != runtime::Allocator_Error::None) {
            failed = true;
            break;
        }
    }
    closedir(d);
    if (failed) return listing;

    // string_view compares bytes as unsigned: ascending byte order.
    std::sort(names.begin(), names.end());

    const std::string_view separator = dir.ends_with('/') ? "" : "/";
    const runtime::With_Error<runtime::Slice<std::string_view>> paths = runtime::make_slice<std::string_view>(names.len, a);
    if (paths.error != runtime::Allocator_Error::None) return listing;
    listing.paths = paths.value;
    for (int64_t i = 0; i < names.len; i += 1) {
        const size_t size = dir.size() + separator.size() + names[i].size();
        const runtime::Allocator_Result made = runtime::mem_alloc_non_zeroed(a, static_cast<int64_t>(size + 1), 1);
        if (made.error != runtime::Allocator_Error::None) return Source_Listing{};
        auto* text = static_cast<char*>(made.memory);
        std::memcpy(text, dir.data(), dir.size());
        std::memcpy(text + dir.size(), separator.data(), separator.size());
        std::memcpy(text + dir.size() + separator.size(), names[i].data(), names[i].size());
        text[size] = '\0';
        listing.paths[i] = std::string_view(text, size);
    }
    listing.status = Listing_Status::Ok;
    return listing;
}

namespace {

class Fd_Guard {
public:
    explicit Fd_Guard(int fd) : fd_(fd) {}
    ~Fd_Guard() {
        if (fd_ >= 0) close(fd_);
    }
    Fd_Guard(const Fd_Guard&) = delete;
    Fd_Guard& operator=(const Fd_Guard&) = delete;

private:
    int fd_;
};

}  // namespace

Read_Result read_source_file(std::string_view path, runtime::Allocator a) {
    // Reading a regular file is bounded, and the descriptor is closed in a
    // destructor, where no cancellation point may be met.
    runtime::Cancellation_Off whole_read;
    char c_path[PATH_MAX];
    if (!to_c_path(path, c_path)) return {};

    int fd;
    do {
        fd = open(c_path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return {};
    Fd_Guard closer(fd);

    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return {};

    // One byte beyond the expected size, so that the end is seen without a
    // second buffer; the file may still have grown since fstat.
    int64_t cap = static_cast<int64_t>(st.st_size) + 1;
    runtime::Allocator_Result buffer = runtime::mem_alloc_non_zeroed(a, cap, 1);
    if (buffer.error != runtime::Allocator_Error::None) return {};
    auto* data = static_cast<char*>(buffer.memory);
    int64_t len = 0;
    for (;;) {
        if (len == cap) {
            runtime::Allocator_Result grown = runtime::mem_resize(a, data, cap, cap * 2, 1);
            if (grown.error != runtime::Allocator_Error::None) {
                runtime::mem_free(a, data);
                return {};
            }
            data = static_cast<char*>(grown.memory);
            cap *= 2;
        }
        const ssize_t n = read(fd, data + len, static_cast<size_t>(cap - len));
        if (n < 0) {
            if (errno == EINTR) continue;
            runtime::mem_free(a, data);
            return {};
        }
        if (n == 0) break;
        len += n;
    }
    return {std::string_view(data, static_cast<size_t>(len)), true};
}

namespace {

// The encodings of the Unicode white space characters beyond ASCII.
constexpr std::string_view unicode_white_space[] = {
    "\xC2\x85",      // U+0085 next line
    "\xC2\xA0",      // U+00A0 no-break space
    "\xE1\x9A\x80",  // U+1680 ogham space mark
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
    "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",  // U+2000..U+200A
    "\xE2\x80\xA8",  // U+2028 line separator
    "\xE2\x80\xA9",  // U+2029 paragraph separator
    "\xE2\x80\xAF",  // U+202F narrow no-break space
    "\xE2\x81\x9F",  // U+205F medium mathematical space
    "\xE3\x80\x80",  // U+3000 ideographic space
};

bool is_ascii_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

bool is_blank_text(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        if (is_ascii_white_space(text[i])) {
            i += 1;
            continue;
        }
        const std::string_view rest = text.substr(i);
        const auto* match = std::find_if(std::begin(unicode_white_space), std::end(unicode_white_space),
                                         [&](std::string_view ws) { return rest.starts_with(ws); });
        if (match == std::end(unicode_white_space)) return false;
        i += match->size();
    }
    return true;
}

}  // namespace vesk_parser
