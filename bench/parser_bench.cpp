// Parser throughput: parse_file in MB/s over the shared generated corpus (every
// construct of the language), the same at 1x to 8x the size (time per byte must
// stay flat), and parse_package_from_path over a directory of N files, to show
// the cost of each file (listing, reading, parsing).
//
// The tree is allocated from a rollback stack whose first block holds a whole
// parse; it is emptied between iterations and never handed back to the system,
// so the figures are the parser's, not the page faults of fresh memory. The
// `_Tracked` case puts a tracking allocator in front of it, as the test runner
// does, to show what the tracking costs.
//
// Run: build/<dir>/bench/bench_parser [--benchmark_filter=...]

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/corpus.h"
#include "core/mem/rollback_stack.h"
#include "core/mem/tracking_allocator.h"
#include "core/runtime/context.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/parser.h"

namespace {

constexpr size_t CORPUS_BYTES = 4 << 20;

// The corpus at `scale` times the base size; the same text for the same scale.
const std::string& corpus(int64_t scale) {
    static std::string texts[9];
    std::string& text = texts[scale];
    if (text.empty()) text = vesk_bench::generate_corpus(CORPUS_BYTES * static_cast<size_t>(scale), 1);
    return text;
}

// A rollback stack (optionally behind a tracking allocator) as the context
// allocator. Its first block is sized for the largest parse it will see, so
// `reset` empties it without returning memory.
class Parse_Memory {
public:
    Parse_Memory(int64_t block_size, bool tracked) {
        mem::rollback_stack_init(stack_, block_size, runtime::heap_allocator());
        runtime::Allocator a = mem::rollback_stack_allocator(stack_);
        if (tracked) {
            mem::tracking_allocator_init(tracker_, a, runtime::heap_allocator());
            a = mem::tracking_allocator(tracker_);
            tracked_ = true;
        }
        saved_ = runtime::context();
        runtime::Context ctx = saved_;
        ctx.allocator = a;
        runtime::context() = ctx;
    }
    ~Parse_Memory() {
        runtime::context() = saved_;
        if (tracked_) mem::tracking_allocator_destroy(tracker_);
        mem::rollback_stack_destroy(stack_);
    }
    Parse_Memory(const Parse_Memory&) = delete;
    Parse_Memory& operator=(const Parse_Memory&) = delete;

    void reset() {
        if (tracked_) mem::tracking_allocator_reset(tracker_);
        runtime::mem_free_all(mem::rollback_stack_allocator(stack_));
    }

private:
    mem::Rollback_Stack stack_{};
    mem::Tracking_Allocator tracker_{};
    bool tracked_ = false;
    runtime::Context saved_{};
};

// Room for everything a parse of `source_bytes` bytes allocates: measured at
// about 35 bytes per source byte of the corpus (nodes carry two full positions,
// comment groups whole tokens, and grown lists leave their old storage behind),
// plus the stack's header of each of some 240k allocations per megabyte.
int64_t block_size_for(size_t source_bytes) { return static_cast<int64_t>(source_bytes) * 48 + (1 << 20); }

// Parses `src` once; returns the syntax and lexical error count (-1 when parse_file failed).
int64_t parse_text(const std::string& src) {
    auto* file = vesk_ast::new_from_positions<vesk_ast::File>({}, {});
    file->src = src;
    file->fullpath = "bench.vesk";
    vesk_parser::Parse_State p = vesk_parser::default_parser({vesk_parser::Parse_Option::Relaxed_Semicolons});
    if (!vesk_parser::parse_file(p, file)) return -1;
    return file->syntax_error_count + p.scanner.scan_error_count;
}

void parse_file_case(benchmark::State& state, bool tracked) {
    const std::string& src = corpus(state.range(0));
    Parse_Memory memory(block_size_for(src.size()), tracked);
    if (parse_text(src) != 0) {
        state.SkipWithError("the corpus does not parse clean");
        return;
    }
    memory.reset();
    for (auto _ : state) {
        benchmark::DoNotOptimize(parse_text(src));
        memory.reset();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
    state.counters["corpus_bytes"] = static_cast<double>(src.size());
    // Nanoseconds per source byte: flat across the sizes when the cost is linear.
    state.counters["ns_per_byte"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(src.size()) * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Parse_File(benchmark::State& state) { parse_file_case(state, false); }
BENCHMARK(BM_Parse_File)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_Parse_File_Tracked(benchmark::State& state) { parse_file_case(state, true); }
BENCHMARK(BM_Parse_File_Tracked)->Arg(1)->Unit(benchmark::kMillisecond);

// A temporary directory of `n` source files of a few kilobytes each.
class Package_Dir {
public:
    explicit Package_Dir(int64_t n) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vesk_bench_pkg_XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) return;
        path_ = tmpl;
        for (int64_t i = 0; i < n; i += 1) {
            std::ofstream out(path_ + "/file_" + std::to_string(i) + ".vesk", std::ios::binary);
            out << vesk_bench::generate_corpus(4096, static_cast<uint32_t>(i + 1));
            bytes_ += static_cast<int64_t>(out.tellp());
        }
    }
    ~Package_Dir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    Package_Dir(const Package_Dir&) = delete;
    Package_Dir& operator=(const Package_Dir&) = delete;
    const std::string& path() const { return path_; }
    int64_t bytes() const { return bytes_; }

private:
    std::string path_;
    int64_t bytes_ = 0;
};

void BM_Parse_Package(benchmark::State& state) {
    const int64_t n = state.range(0);
    const Package_Dir dir(n);
    if (dir.path().empty()) {
        state.SkipWithError("cannot make a temporary directory");
        return;
    }
    Parse_Memory memory(block_size_for(static_cast<size_t>(dir.bytes())) * 2, false);
    vesk_parser::Parse_State p = vesk_parser::default_parser({vesk_parser::Parse_Option::Relaxed_Semicolons});
    const vesk_parser::Package_Result check = vesk_parser::parse_package_from_path(dir.path(), &p);
    if (!check.ok || check.pkg->files.len() != n || p.parse_error_count != 0 || p.scanner.scan_error_count != 0) {
        state.SkipWithError("the package does not load clean");
        return;
    }
    memory.reset();
    for (auto _ : state) {
        benchmark::DoNotOptimize(vesk_parser::parse_package_from_path(dir.path(), &p));
        memory.reset();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * dir.bytes());
    state.counters["files"] = static_cast<double>(n);
    state.counters["time_per_file"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(n),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Parse_Package)->Arg(1)->Arg(16)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
