// Parser throughput: parse_file in MB/s on source generated from the shared
// corpus, and parse_package_from_path over a directory of N files, to show
// the cost of each file (listing, reading, parsing).
//
// The parser knows package clauses and comments so far; its corpus is what it
// parses: a package clause followed by every comment of the generated corpus.
// The corpus grows with the grammar.
//
// Run: build/<dir>/bench/bench_parser [--benchmark_filter=...]

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/corpus.h"
#include "core/runtime/context.h"
#include "core/runtime/temp_arena.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/clone.h"
#include "core/vesk/parser/parser.h"
#include "core/vesk/tokenizer/scanner.h"

namespace {

using vesk_tokenizer::Token_Kind;

constexpr size_t corpus_bytes = 4 << 20;

// The package clause and, one per line, every comment of the generated corpus.
std::string parsable_source(size_t target_bytes, uint32_t seed) {
    const std::string full = vesk_bench::generate_corpus(target_bytes, seed);
    std::string out = "// Generated benchmark source.\npackage bench\n\n";
    vesk_tokenizer::Scan_State s;
    vesk_tokenizer::init(s, full, "corpus.vesk", nullptr);
    for (vesk_tokenizer::Token t = vesk_tokenizer::scan(s); t.kind != Token_Kind::EOF_; t = vesk_tokenizer::scan(s)) {
        if (t.kind != Token_Kind::Comment) continue;
        out.append(t.text);
        out.push_back('\n');
    }
    return out;
}

const std::string& corpus() {
    static const std::string text = parsable_source(corpus_bytes, 1);
    return text;
}

// Installs an arena as the context allocator; `reset` drops everything parsed.
class Arena_Context {
public:
    Arena_Context() {
        runtime::arena_init(arena_, runtime::heap_allocator(), 1 << 20);
        runtime::Context ctx = runtime::context();
        ctx.allocator = runtime::arena_allocator(arena_);
        saved_ = runtime::context();
        runtime::context() = ctx;
    }
    ~Arena_Context() {
        runtime::context() = saved_;
        runtime::arena_destroy(arena_);
    }
    void reset() { runtime::mem_free_all(runtime::arena_allocator(arena_)); }

private:
    runtime::Arena arena_{};
    runtime::Context saved_{};
};

// Parses `src` once; returns the syntax error count (-1 when parse_file failed).
int64_t parse_text(const std::string& src) {
    auto* file = vesk_ast::new_from_positions<vesk_ast::File>({}, {});
    file->src = src;
    file->fullpath = "bench.vesk";
    vesk_parser::Parse_State p = vesk_parser::default_parser({vesk_parser::Parse_Option::Relaxed_Semicolons});
    if (!vesk_parser::parse_file(p, file)) return -1;
    return file->syntax_error_count + p.scanner.scan_error_count;
}

void BM_Parse_File(benchmark::State& state) {
    const std::string& src = corpus();
    Arena_Context arena;
    if (parse_text(src) != 0) {
        state.SkipWithError("the parser corpus does not parse clean");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(parse_text(src));
        arena.reset();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
    state.counters["corpus_bytes"] = static_cast<double>(src.size());
}
BENCHMARK(BM_Parse_File)->Unit(benchmark::kMillisecond);

// A temporary directory of `n` source files of a few kilobytes each.
class Package_Dir {
public:
    explicit Package_Dir(int64_t n) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vesk_bench_pkg_XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) return;
        path_ = tmpl;
        for (int64_t i = 0; i < n; i += 1) {
            std::ofstream out(path_ + "/file_" + std::to_string(i) + ".vesk", std::ios::binary);
            out << parsable_source(4096, static_cast<uint32_t>(i + 1));
        }
    }
    ~Package_Dir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void BM_Parse_Package(benchmark::State& state) {
    const int64_t n = state.range(0);
    const Package_Dir dir(n);
    if (dir.path().empty()) {
        state.SkipWithError("cannot make a temporary directory");
        return;
    }
    Arena_Context arena;
    vesk_parser::Parse_State p = vesk_parser::default_parser({vesk_parser::Parse_Option::Relaxed_Semicolons});
    const vesk_parser::Package_Result check = vesk_parser::parse_package_from_path(dir.path(), &p);
    if (!check.ok || check.pkg->files.len() != n || p.parse_error_count != 0) {
        state.SkipWithError("the package does not load clean");
        return;
    }
    arena.reset();
    for (auto _ : state) {
        benchmark::DoNotOptimize(vesk_parser::parse_package_from_path(dir.path(), &p));
        arena.reset();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
    state.counters["files"] = static_cast<double>(n);
    state.counters["time_per_file"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(n),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Parse_Package)->Arg(1)->Arg(16)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
