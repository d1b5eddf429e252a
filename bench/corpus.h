#pragma once
// A generated corpus of realistic Vesk source for the benchmarks: packages,
// imports, procedures with control flow, structs, unions, enums, bit sets and
// bit fields, every operator and keyword, comments of every form, strings,
// raw strings, runes and numbers of every base. Deterministic for a seed.

#include <cstddef>
#include <cstdint>
#include <string>

#include <array>

namespace vesk_bench {

/// xorshift32: a small, fast generator that gives the same numbers on every
/// platform, so every run of a benchmark works on the same text.
struct Rng {
    uint32_t state;
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    uint32_t below(uint32_t n) { return next() % n; }
    bool chance(uint32_t percent) { return below(100) < percent; }
    template <class T, size_t N>
    const T& pick(const std::array<T, N>& a) { return a[below(static_cast<uint32_t>(N))]; }
};

/// Vesk source text of about `target_bytes` bytes (it ends at a declaration
/// boundary at or just past the target). Lexically clean: scanning it
/// reports no error. The same seed always gives the same text.
std::string generate_corpus(size_t target_bytes, uint32_t seed = 1);

}  // namespace vesk_bench
