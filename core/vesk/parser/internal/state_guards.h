#pragma once
// Guards for the state fields that a construct changes for its own duration
// (`expression_depth`, `ranges_allowed`, `in_operator_allowed`, `types_allowed`,
// `inside_type`, `inside_foreign_block`, `enclosing_procedure`) and for the
// look-ahead: the old value comes back when the guard goes out of scope, on
// every path out.
//
//     Field_Guard depth(p.expression_depth, int64_t{-1});   // header parsed at -1
//     Field_Guard ranges(p.ranges_allowed, true);

#include "core/vesk/parser/parse_state.h"

namespace vesk_parser {

/// Sets a field for the guard's lifetime and restores its old value after.
template <class T>
class [[nodiscard]] Field_Guard {
public:
    Field_Guard(T& field, T value) : field_(field), saved_(field) { field_ = value; }
    ~Field_Guard() { field_ = saved_; }
    Field_Guard(const Field_Guard&) = delete;
    Field_Guard& operator=(const Field_Guard&) = delete;

    /// The value the field had before the guard.
    const T& saved() const { return saved_; }

private:
    T& field_;
    T saved_;
};

/// A look-ahead: keeps a copy of the whole state, marks the look-ahead active
/// and silences the scanner; on exit the copy is put back by assignment, so
/// nothing scanned ahead (tokens, comments, lexical errors) leaves a trace.
class [[nodiscard]] Lookahead_Guard {
public:
    explicit Lookahead_Guard(Parse_State& p) : p_(p), saved_(p) {
        p_.lookahead_active = true;
        p_.scanner.error_hook = nullptr;
    }
    ~Lookahead_Guard() {
        p_ = saved_;
        p_.lookahead_active = false;
    }
    Lookahead_Guard(const Lookahead_Guard&) = delete;
    Lookahead_Guard& operator=(const Lookahead_Guard&) = delete;

private:
    Parse_State& p_;
    Parse_State saved_;
};

}  // namespace vesk_parser
