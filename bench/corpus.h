#pragma once
// A generated corpus of realistic Vesk source for the benchmarks: packages,
// imports, procedures with control flow, structs, unions, enums, bit sets and
// bit fields, every operator and keyword, comments of every form, strings,
// raw strings, runes and numbers of every base. Deterministic for a seed.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vesk_bench {

/// Vesk source text of about `target_bytes` bytes (it ends at a declaration
/// boundary at or just past the target). Lexically clean: scanning it
/// reports no error. The same seed always gives the same text.
std::string generate_corpus(size_t target_bytes, uint32_t seed = 1);

}  // namespace vesk_bench
