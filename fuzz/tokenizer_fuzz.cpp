// Fuzzes the scanner: init + scan to the end of any input, with and without
// automatic semicolons. Beyond the sanitizers' checks it stops on a token
// whose text is not a view into the source (or the fixed "\n" of an automatic
// semicolon), a position that does not match the token, a diagnostic at an
// impossible position, a scan that does not move forward, a copied state
// that does not continue exactly like the original, or a token, message or
// state of `scan` that differs from the general path's.

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/vesk/tokenizer/internal/general.h"
#include "core/vesk/tokenizer/scanner.h"

namespace {

using vesk_tokenizer::Pos;
using vesk_tokenizer::Scan_State;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

std::string_view current_source;

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// Formats every message (so a bad format or argument would show) and checks
// that it names a real place in the text.
void diagnostic(const Pos& pos, fmt::string_view format, fmt::format_args args) {
    const std::string message = fmt::vformat(format, args);
    check(!message.empty());
    check(pos.offset >= 0 && pos.offset <= static_cast<int64_t>(current_source.size()));
    check(pos.column >= 1 && pos.column <= pos.offset + 1);
    check(pos.line >= (current_source.empty() ? 0 : 1));
}

bool same_token(const Token& a, const Token& b) {
    return a.kind == b.kind && a.text.data() == b.text.data() && a.text.size() == b.text.size() && a.pos == b.pos;
}

void scan_whole(std::string_view src, bool auto_semicolons) {
    Scan_State s;
    if (auto_semicolons) s.scan_options = {vesk_tokenizer::Scan_Option::Auto_Semicolons};
    vesk_tokenizer::init(s, src, "fuzz.vesk", diagnostic);

    const char* begin = src.data();
    const char* end = src.data() + src.size();
    const auto limit = static_cast<int64_t>(src.size()) + 2;  // each token but the last consumes a byte
    int64_t count = 0;
    int64_t last_offset = 0;
    Scan_State half{};
    int64_t half_at = -1;
    for (;;) {
        if (count == static_cast<int64_t>(src.size()) / 2) {
            half = s;
            half_at = count;
        }
        const Token t = vesk_tokenizer::scan(s);
        count++;
        check(count <= limit);
        if (vesk_tokenizer::is_newline(t)) {
            check(auto_semicolons);
        } else {
            check(t.text.data() >= begin && t.text.data() + t.text.size() <= end);
            check(t.text.data() == begin + t.pos.offset);
        }
        check(t.pos.offset >= last_offset && t.pos.offset <= static_cast<int64_t>(src.size()));
        check(t.pos.column >= 1 && t.pos.line >= 0);
        last_offset = t.pos.offset;
        if (t.kind == Token_Kind::EOF_) break;
        check(t.kind != Token_Kind::COUNT && t.kind != Token_Kind::B_Custom_Keyword_Begin);
    }
    const int64_t errors = s.scan_error_count;
    const Token eof = vesk_tokenizer::scan(s);
    check(eof.kind == Token_Kind::EOF_ && eof.text.empty());

    // A copy taken midway continues exactly as the original did (the parser's
    // look-ahead relies on it); errors are counted without a hook.
    if (half_at >= 0) {
        Scan_State again = half;
        again.error_hook = nullptr;
        Scan_State replay;
        replay.scan_options = s.scan_options;
        vesk_tokenizer::init(replay, src, "fuzz.vesk", nullptr);
        for (int64_t i = 0; i < half_at; i++) vesk_tokenizer::scan(replay);
        for (;;) {
            const Token a = vesk_tokenizer::scan(again);
            const Token b = vesk_tokenizer::scan(replay);
            check(same_token(a, b));
            if (a.kind == Token_Kind::EOF_) break;
        }
        check(replay.scan_error_count == errors);
    }
}

// Where `recording_diagnostic` appends; null means nowhere.
std::vector<std::string>* recorded = nullptr;

void recording_diagnostic(const Pos& pos, fmt::string_view format, fmt::format_args args) {
    diagnostic(pos, format, args);
    if (recorded != nullptr) recorded->push_back(fmt::format("{}:{}:{} {}", pos.offset, pos.line, pos.column, fmt::vformat(format, args)));
}

bool same_state(const Scan_State& a, const Scan_State& b) {
    return a.current_rune == b.current_rune && a.rune_offset == b.rune_offset && a.next_offset == b.next_offset &&
           a.line_start == b.line_start && a.line_number == b.line_number && a.semicolon_pending == b.semicolon_pending &&
           a.scan_error_count == b.scan_error_count;
}

// From every state on the way, `scan` and `scan_general` give the same token,
// the same messages and the same state after it.
void compare_with_general_path(std::string_view src, bool auto_semicolons) {
    Scan_State s;
    if (auto_semicolons) s.scan_options = {vesk_tokenizer::Scan_Option::Auto_Semicolons};
    vesk_tokenizer::init(s, src, "fuzz.vesk", recording_diagnostic);
    std::vector<std::string> fast_messages;
    std::vector<std::string> general_messages;
    for (int64_t count = 0; count <= static_cast<int64_t>(src.size()) + 2; count++) {
        Scan_State general = s;
        fast_messages.clear();
        general_messages.clear();
        recorded = &fast_messages;
        const Token a = vesk_tokenizer::scan(s);
        recorded = &general_messages;
        const Token b = vesk_tokenizer::scan_general(general);
        recorded = nullptr;
        check(same_token(a, b));
        check(fast_messages == general_messages);
        check(same_state(s, general));
        if (a.kind == Token_Kind::EOF_) return;
    }
    check(false);  // no end of input
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exactly sized copy, so that any read past the end hits the redzone.
    std::unique_ptr<char[]> copy(new char[size]);
    if (size > 0) std::memcpy(copy.get(), data, size);
    const std::string_view src(copy.get(), size);
    current_source = src;
    scan_whole(src, false);
    scan_whole(src, true);
    compare_with_general_path(src, false);
    compare_with_general_path(src, true);
    return 0;
}
