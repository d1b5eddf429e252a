// Tokenizer throughput on a generated corpus of realistic Vesk source.
// Run: build/<dir>/bench/bench_tokenizer [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "bench/corpus.h"
#include "core/vesk/tokenizer/scanner.h"

// Counts every heap allocation of the process, to show that scanning makes none.
namespace {
std::atomic<int64_t> allocation_count{0};
}  // namespace

// Out of line, so that the compiler never pairs a new-expression with free().
[[gnu::noinline]] void* operator new(size_t size) {
    allocation_count.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using vesk_tokenizer::Token_Kind;

constexpr size_t CORPUS_BYTES = 4 << 20;

const std::string& corpus() {
    // `++` and `--` are tokens that the grammar only ever rejects, so the shared
    // (parsable) corpus has none; one line adds them for the scanner.
    static const std::string text = vesk_bench::generate_corpus(CORPUS_BYTES) + "rejected :: proc() { a++; b-- }\n";
    return text;
}

// Scans the corpus once; returns the number of tokens and fills `seen` with
// the kinds met, `errors` with the lexical error count.
int64_t scan_corpus(const std::string& src, bool* seen, int64_t* errors) {
    vesk_tokenizer::Scan_State s;
    s.scan_options = {vesk_tokenizer::Scan_Option::Auto_Semicolons};
    vesk_tokenizer::init(s, src, "corpus.vesk", nullptr);
    int64_t count = 0;
    for (;;) {
        const vesk_tokenizer::Token t = vesk_tokenizer::scan(s);
        benchmark::DoNotOptimize(t);
        count++;
        if (seen != nullptr && static_cast<size_t>(t.kind) < vesk_tokenizer::TOKEN_KIND_COUNT) {
            seen[static_cast<size_t>(t.kind)] = true;
        }
        if (t.kind == Token_Kind::EOF_) break;
    }
    if (errors != nullptr) *errors = s.scan_error_count;
    return count;
}

void BM_Tokenize_Corpus(benchmark::State& state) {
    const std::string& src = corpus();

    // The corpus must be clean and cover every kind that a scan can yield.
    bool seen[vesk_tokenizer::TOKEN_KIND_COUNT] = {};
    int64_t errors = 0;
    const int64_t tokens = scan_corpus(src, seen, &errors);
    if (errors != 0) {
        state.SkipWithError("the corpus has lexical errors");
        return;
    }
    for (size_t k = 0; k < vesk_tokenizer::TOKEN_KIND_COUNT; k++) {
        const auto kind = static_cast<Token_Kind>(k);
        const bool marker = vesk_tokenizer::to_string(kind).empty();
        if (!marker && kind != Token_Kind::Invalid && !seen[k]) {
            state.SkipWithError("the corpus misses a token kind");
            return;
        }
    }

    const int64_t allocations_before = allocation_count.load();
    for (auto _ : state) benchmark::DoNotOptimize(scan_corpus(src, nullptr, nullptr));
    const int64_t allocations = allocation_count.load() - allocations_before;

    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * tokens);
    state.counters["corpus_bytes"] = static_cast<double>(src.size());
    state.counters["tokens"] = static_cast<double>(tokens);
    state.counters["allocs_per_scan"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Tokenize_Corpus)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
