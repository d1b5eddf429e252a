#pragma once
// Shared by the tokenizer's unit tests: a diagnostic hook that records what it
// is given, and a helper that scans a whole text.

#include <fmt/format.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/vesk/tokenizer/scanner.h"

namespace vesk_tokenizer::test {

/// One reported diagnostic: where and the formatted message.
struct Diag {
    int64_t line = 0;
    int64_t column = 0;
    std::string message;
    friend bool operator==(const Diag&, const Diag&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Diag& d) {
        return os << d.line << ":" << d.column << " " << d.message;
    }
};

/// A token reduced to what the tests compare.
struct Tok {
    Token_Kind kind = Token_Kind::Invalid;
    std::string text;
    friend bool operator==(const Tok&, const Tok&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Tok& t) {
        return os << to_string(t.kind) << "(" << static_cast<int32_t>(t.kind) << ") \"" << t.text << "\"";
    }
};

/// Where the recording hook appends; set by `Diag_Recorder`.
inline thread_local std::vector<Diag>* recorded_diags = nullptr;

/// The hook: records (line, column, formatted message).
inline void record_diag(const Pos& pos, fmt::string_view format, fmt::format_args args) {
    if (recorded_diags != nullptr) recorded_diags->push_back({pos.line, pos.column, fmt::vformat(format, args)});
}

/// Points the recording hook at its own list for the guard's lifetime.
struct Diag_Recorder {
    std::vector<Diag> diags;
    std::vector<Diag>* saved = recorded_diags;
    Diag_Recorder() { recorded_diags = &diags; }
    ~Diag_Recorder() { recorded_diags = saved; }
    Diag_Recorder(const Diag_Recorder&) = delete;
    Diag_Recorder& operator=(const Diag_Recorder&) = delete;
};

/// Every token of a text up to (not including) the first `EOF_`, the
/// diagnostics and the final error count.
struct Scan_Result {
    std::vector<Token> tokens;
    std::vector<Diag> diags;
    int64_t error_count = 0;

    std::vector<Tok> toks() const {
        std::vector<Tok> out;
        for (const Token& t : tokens) out.push_back({t.kind, std::string(t.text)});
        return out;
    }
};

inline Scan_Result scan_all(std::string_view src, bool auto_semicolons = false) {
    Diag_Recorder rec;
    Scan_State s;
    if (auto_semicolons) s.scan_options = {Scan_Option::Auto_Semicolons};
    init(s, src, "test.vesk", record_diag);
    Scan_Result r;
    for (int guard = 0; guard < 100000; guard++) {
        Token t = scan(s);
        if (t.kind == Token_Kind::EOF_) break;
        r.tokens.push_back(t);
    }
    r.diags = rec.diags;
    r.error_count = s.scan_error_count;
    return r;
}

}  // namespace vesk_tokenizer::test
