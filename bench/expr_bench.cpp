// Expression parser throughput: parse_expr in MB/s over generated lines of
// expressions (operators of every level, prefix forms, calls with named
// arguments, indexing and slicing, selectors, compound literals), one
// expression per line, parsed at statement level. Until statements reach the
// expression parser, parse_file's benchmark cannot show this cost.
//
// Run: build/<dir>/bench/bench_expr [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/corpus.h"
#include "core/runtime/context.h"
#include "core/runtime/temp_arena.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/internal/expect.h"
#include "core/vesk/parser/internal/grammar.h"
#include "core/vesk/parser/internal/token_stream.h"
#include "core/vesk/parser/parser.h"

namespace {

using vesk_tokenizer::Token_Kind;

constexpr size_t CORPUS_BYTES = 2 << 20;

using vesk_bench::Rng;

constexpr const char* names[] = {"x", "count", "self", "buf", "total_size", "node", "a", "value", "ctx", "item"};
constexpr const char* operators[] = {" + ", " - ", " * ", " / ", " % ", " & ", " | ", " ~ ", " << ", " >> ",
                                     " == ", " != ", " < ", " >= ", " && ", " || "};

void operand(std::string& out, Rng& rng, int depth);

void expr(std::string& out, Rng& rng, int depth) {
    operand(out, rng, depth);
    const uint32_t n = rng.below(4);
    for (uint32_t i = 0; i < n; i += 1) {
        out += operators[rng.below(std::size(operators))];
        operand(out, rng, depth);
    }
    if (depth == 0 && rng.below(8) == 0) {
        out += " ? ";
        operand(out, rng, depth + 1);
        out += " : ";
        operand(out, rng, depth + 1);
    }
}

void operand(std::string& out, Rng& rng, int depth) {
    const uint32_t pick = depth > 2 ? rng.below(3) : rng.below(12);
    switch (pick) {
        case 0: out += names[rng.below(std::size(names))]; break;
        case 1: out += std::to_string(rng.below(100000)); break;
        case 2: out += "\"text\""; break;
        case 3: out += "- "; operand(out, rng, depth + 1); break;  // "---" would be one token
        case 4: out += "("; expr(out, rng, depth + 1); out += ")"; break;
        case 5:
            out += names[rng.below(std::size(names))];
            out += "(";
            expr(out, rng, depth + 1);
            out += ", flag = ";
            operand(out, rng, depth + 1);
            out += ")";
            break;
        case 6: out += names[rng.below(std::size(names))]; out += "["; expr(out, rng, depth + 1); out += "]"; break;
        case 7: out += names[rng.below(std::size(names))]; out += "[1:n]"; break;
        case 8: out += names[rng.below(std::size(names))]; out += ".field.inner^"; break;
        case 9: out += "Point{x = "; operand(out, rng, depth + 1); out += ", y = 2}"; break;
        case 10: out += "!ok"; break;
        default: out += "cond or_else fallback"; break;
    }
}

const std::string& corpus() {
    static const std::string text = [] {
        std::string out;
        Rng rng{12345};
        while (out.size() < CORPUS_BYTES) {
            expr(out, rng, 0);
            out += '\n';
        }
        return out;
    }();
    return text;
}

// Parses every line of `src` as one expression; returns the syntax error count.
int64_t parse_lines(const std::string& src) {
    auto* file = vesk_ast::new_from_positions<vesk_ast::File>({}, {});
    file->src = src;
    file->fullpath = "bench.vesk";
    vesk_parser::Parse_State p = vesk_parser::default_parser({vesk_parser::Parse_Option::Relaxed_Semicolons});
    p.current_file = file;
    p.scanner.scan_options = vesk_tokenizer::Scan_Options{vesk_tokenizer::Scan_Option::Auto_Semicolons};
    vesk_tokenizer::init(p.scanner, file->src, file->fullpath, p.error_hook);
    vesk_parser::advance_token(p);
    while (p.current_token.kind != Token_Kind::EOF_) {
        benchmark::DoNotOptimize(vesk_parser::parse_expr(p, false));
        vesk_parser::expect_token(p, Token_Kind::Semicolon);  // the line end
    }
    return file->syntax_error_count + p.scanner.scan_error_count;
}

void BM_Parse_Expressions(benchmark::State& state) {
    const std::string& src = corpus();
    runtime::Arena arena{};
    // One block that holds a whole parse (some 40 bytes per source byte): free-all
    // keeps the first block, so iterations reuse it instead of faulting fresh pages.
    runtime::arena_init(arena, runtime::heap_allocator(), static_cast<int64_t>(src.size()) * 64);
    runtime::Context ctx = runtime::context();
    ctx.allocator = runtime::arena_allocator(arena);
    {
        runtime::Context_Guard guard(ctx);
        if (parse_lines(src) != 0) {
            state.SkipWithError("the expression corpus does not parse clean");
        } else {
            for (auto _ : state) {
                benchmark::DoNotOptimize(parse_lines(src));
                runtime::mem_free_all(runtime::arena_allocator(arena));
            }
            state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
            state.counters["corpus_bytes"] = static_cast<double>(src.size());
        }
    }
    runtime::arena_destroy(arena);
}
BENCHMARK(BM_Parse_Expressions)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
