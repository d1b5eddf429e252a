#pragma once
// Shared fixture of the parser tests: an arena as the context allocator (so
// the tree needs no freeing), a hook that records every diagnostic, and a
// helper that starts a state on a text without parsing anything.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/runtime/context.h"
#include "core/runtime/temp_arena.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/internal/token_stream.h"
#include "core/vesk/parser/parser.h"

namespace vesk_parser::test {

/// One reported diagnostic.
struct Diag {
    std::string file;
    int64_t line = 0;
    int64_t column = 0;
    std::string message;

    friend bool operator==(const Diag&, const Diag&) = default;
};

inline void PrintTo(const Diag& d, std::ostream* os) {
    *os << d.file << "(" << d.line << ":" << d.column << "): " << d.message;
}

/// The diagnostics recorded on this thread since the last `clear`.
inline std::vector<Diag>& recorded() {
    thread_local std::vector<Diag> diags;
    return diags;
}

/// A `Diagnostic_Proc` that records instead of printing.
inline void recording_hook(const vesk_tokenizer::Pos& pos, fmt::string_view format, fmt::format_args args) {
    recorded().push_back({std::string(pos.file), pos.line, pos.column, fmt::vformat(format, args)});
}

/// Line, column and message of every recorded diagnostic (the file left out).
struct Short_Diag {
    int64_t line = 0;
    int64_t column = 0;
    std::string message;
    friend bool operator==(const Short_Diag&, const Short_Diag&) = default;
};

inline void PrintTo(const Short_Diag& d, std::ostream* os) {
    *os << "(" << d.line << ":" << d.column << "): " << d.message;
}

inline std::vector<Short_Diag> short_diags() {
    std::vector<Short_Diag> out;
    for (const Diag& d : recorded()) out.push_back({d.line, d.column, d.message});
    return out;
}

/// Runs each test with an arena as the context allocator and a clean record.
class Parser_Test : public ::testing::Test {
protected:
    Parser_Test() {
        runtime::arena_init(arena_, runtime::heap_allocator(), 64 * 1024);
        runtime::Context ctx = runtime::context();
        ctx.allocator = runtime::arena_allocator(arena_);
        saved_ = runtime::context();
        runtime::context() = ctx;
        recorded().clear();
    }
    ~Parser_Test() override {
        runtime::context() = saved_;
        runtime::arena_destroy(arena_);
    }

    /// A state with the recording hook for both errors and warnings.
    static Parse_State recording_parser(Parse_Options options = {Parse_Option::Relaxed_Semicolons}) {
        Parse_State p = default_parser(options);
        p.error_hook = recording_hook;
        p.warning_hook = recording_hook;
        return p;
    }

    /// A new file over `src` named `path` (the text is copied into the arena).
    static vesk_ast::File* make_file(std::string_view src, std::string_view path = "test.vesk") {
        auto* file = vesk_ast::new_from_positions<vesk_ast::File>({}, {});
        file->src = runtime::clone_string(src, runtime::context().allocator).value;
        file->fullpath = runtime::clone_string(path, runtime::context().allocator).value;
        return file;
    }

    /// Points `p` at `file` as `parse_file` does, and reads the first token,
    /// without parsing anything.
    static void start(Parse_State& p, vesk_ast::File* file) {
        p.current_file = file;
        p.scanner.scan_options = vesk_tokenizer::Scan_Options{vesk_tokenizer::Scan_Option::Auto_Semicolons};
        vesk_tokenizer::init(p.scanner, file->src, file->fullpath, p.error_hook);
        advance_token(p);
    }

    runtime::Arena arena_{};
    runtime::Context saved_{};
};

}  // namespace vesk_parser::test
