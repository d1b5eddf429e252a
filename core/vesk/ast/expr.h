#pragma once
// Expression and type nodes. The language makes no syntactic difference
// between the two, so both carry the `Expr` head. Every node begins with its
// head `node`; fields the parser does not fill stay zero (nil, empty,
// false, the first enumerator). Lists are slices from the parser's allocator;
// strings are views into the file's source text.

#include <cstdint>
#include <string_view>

#include "core/runtime/slice.h"
#include "core/vesk/ast/node.h"
#include "core/vesk/tokenizer/token.h"

namespace vesk_ast {

using vesk_tokenizer::Pos;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

// ---- Enumerations and unions of these nodes --------------------------------------

/// Tags of a procedure (stored in 64 bits).
enum class Proc_Tag : uint64_t {
    Bounds_Check = 0,
    No_Bounds_Check = 1,
    Optional_Ok = 2,
    Optional_Allocator_Error = 3,
};
/// Bit set of `Proc_Tag` in 32 bits.
using Proc_Tags = Bit_Set<Proc_Tag, uint32_t>;

/// Inlining asked for a procedure literal or a call.
enum class Proc_Inlining : uint32_t {
    None = 0,
    Inline = 1,
    No_Inline = 2,
};

/// The convention of a procedure type declared in a foreign block without one of its own.
enum class Proc_Calling_Convention_Extra : uint32_t {
    Foreign_Block_Default = 0,
};

/// Tag of `Proc_Calling_Convention`.
enum class Proc_Calling_Convention_Tag : uint64_t {
    None = 0,    ///< no convention given
    String = 1,  ///< the convention written in the signature (`string`)
    Extra = 2,   ///< a `Proc_Calling_Convention_Extra` (`extra`)
};

/// A procedure's calling convention: the written name, an implied convention,
/// or none (tag 0). Only the member the tag names is meaningful.
struct Proc_Calling_Convention {
    std::string_view string;
    Proc_Calling_Convention_Extra extra;
    Proc_Calling_Convention_Tag tag;

    /// The written convention when the tag says so, nullptr otherwise.
    const std::string_view* get_string() const {
        return tag == Proc_Calling_Convention_Tag::String ? &string : nullptr;
    }
    /// The implied convention when the tag says so, nullptr otherwise.
    const Proc_Calling_Convention_Extra* get_extra() const {
        return tag == Proc_Calling_Convention_Tag::Extra ? &extra : nullptr;
    }
};

/// A convention written in the signature.
inline Proc_Calling_Convention calling_convention_string(std::string_view name) {
    return {name, Proc_Calling_Convention_Extra{}, Proc_Calling_Convention_Tag::String};
}
/// An implied convention.
inline Proc_Calling_Convention calling_convention_extra(Proc_Calling_Convention_Extra extra) {
    return {std::string_view{}, extra, Proc_Calling_Convention_Tag::Extra};
}

/// Kind of a union type, from its directives (the last three names are the directives' own).
enum class Union_Type_Kind : uint8_t {
    Normal = 0,
    maybe = 1,
    no_nil = 2,
    shared_nil = 3,
};

/// Assembly dialect of an inline assembly expression.
enum class Inline_Asm_Dialect : uint8_t {
    Default = 0,
    ATT = 1,
    Intel = 2,
};

// ---- Operands and literals --------------------------------------------------------

/// An expression that failed to parse; its head spans the skipped text.
struct Bad_Expr {
    Expr node;
};

/// An identifier ("_" for the blank one).
struct Ident {
    Expr node;
    std::string_view name;
};

/// A keyword that names an implicit value ("context").
struct Implicit {
    Expr node;
    Token tok;
};

/// The "---" value.
struct Undef {
    Expr node;
    Token_Kind tok;  ///< `Undef`
};

/// A literal token; its value is not computed.
struct Basic_Lit {
    Expr node;
    Token tok;  ///< `Integer`, `Float`, `Imag`, `Rune` or `String`
};

/// A directive used as an operand ("#name").
struct Basic_Directive {
    Expr node;
    Token tok;              ///< the '#'
    std::string_view name;  ///< without the '#'
};

/// ".." with an optional element type.
struct Ellipsis {
    Expr node;
    Token_Kind tok;  ///< kind of the ".." token (left zero by the field-list parser)
    Expr* expr;      ///< the element type, or nil
};

/// A procedure literal: signature and optional body.
struct Proc_Lit {
    Expr node;
    Proc_Type* type;  ///< the signature
    Stmt* body;       ///< the body block, nil for a literal without body
    Proc_Tags tags;
    Proc_Inlining inlining;
    Token where_token;                      ///< "where", zero without a where clause
    runtime::Slice<Expr*> where_clauses;    ///< the where clause's conditions
};

/// A compound literal "T{...}".
struct Comp_Lit {
    Expr node;
    Expr* type;  ///< nil when omitted
    Pos open;    ///< the "{"
    runtime::Slice<Expr*> elems;  ///< `Field_Value` for named elements
    Pos close;   ///< the "}"
    Expr* tag;   ///< a tag applied to the literal, or nil
};

/// A tagged operand "#name expr".
struct Tag_Expr {
    Expr node;
    Token op;  ///< the '#'
    std::string_view name;
    Expr* expr;
};

// ---- Operators and postfix forms ---------------------------------------------------

/// A prefix operator, or another unary form the parser builds.
struct Unary_Expr {
    Expr node;
    Token op;
    Expr* expr;
};

/// A binary operation (also "in", "not_in" and ranges).
struct Binary_Expr {
    Expr node;
    Expr* left;
    Token op;
    Expr* right;
};

/// "(expr)".
struct Paren_Expr {
    Expr node;
    Pos open;
    Expr* expr;
    Pos close;
};

/// "expr.field" or "expr->field".
struct Selector_Expr {
    Expr node;
    Expr* expr;
    Token op;  ///< "." or "->"
    Ident* field;
};

/// ".field" with no operand.
struct Implicit_Selector_Expr {
    Expr node;
    Ident* field;
};

/// "expr->call(...)", built by the call parser.
struct Selector_Call_Expr {
    Expr node;
    Expr* expr;
    Call_Expr* call;
    bool modified_call;
};

/// "expr[index]".
struct Index_Expr {
    Expr node;
    Expr* expr;
    Pos open;
    Expr* index;
    Pos close;
};

/// "expr^".
struct Deref_Expr {
    Expr node;
    Expr* expr;
    Token op;  ///< the "^"
};

/// "expr[low:high]".
struct Slice_Expr {
    Expr node;
    Expr* expr;
    Pos open;
    Expr* low;       ///< or nil
    Token interval;  ///< the ":"
    Expr* high;      ///< or nil
    Pos close;
};

/// "expr[row, column]".
struct Matrix_Index_Expr {
    Expr node;
    Expr* expr;
    Pos open;
    Expr* row_index;
    Expr* column_index;
    Pos close;
};

/// "expr(args)".
struct Call_Expr {
    Expr node;
    Proc_Inlining inlining;  ///< from an inlining directive on the call, `None` without
    Expr* expr;
    Pos open;
    runtime::Slice<Expr*> args;  ///< `Field_Value` for named arguments
    Token ellipsis;              ///< the last ".." met among the arguments, zero when none
    Pos close;
};

/// "field = value" in a literal, call or attribute.
struct Field_Value {
    Expr node;
    Expr* field;
    Pos sep;  ///< the "="
    Expr* value;
};

/// "x if cond else y" or "cond ? x : y".
struct Ternary_If_Expr {
    Expr node;
    Expr* x;    ///< the value when the condition holds
    Token op1;  ///< "if" or "?"
    Expr* cond;
    Token op2;  ///< "else" or ":"
    Expr* y;
};

/// "x when cond else y".
struct Ternary_When_Expr {
    Expr node;
    Expr* x;
    Token op1;
    Expr* cond;
    Token op2;
    Expr* y;
};

/// "x or_else y".
struct Or_Else_Expr {
    Expr node;
    Expr* x;
    Token token;
    Expr* y;  ///< the fallback
};

/// "expr or_return".
struct Or_Return_Expr {
    Expr node;
    Expr* expr;
    Token token;
};

/// "expr or_break label" / "expr or_continue label".
struct Or_Branch_Expr {
    Expr node;
    Expr* expr;
    Token token;  ///< "or_break" or "or_continue"
    Expr* label;  ///< or nil
};

/// "expr.(type)".
struct Type_Assertion {
    Expr node;
    Expr* expr;
    Pos dot;
    Pos open;
    Expr* type;
    Pos close;
};

/// "cast(type) expr" / "transmute(type) expr".
struct Type_Cast {
    Expr node;
    Token tok;
    Pos open;
    Expr* type;
    Pos close;
    Expr* expr;
};

/// "auto_cast expr".
struct Auto_Cast {
    Expr node;
    Token op;
    Expr* expr;
};

/// "asm(params) -> result {constraints, text}".
struct Inline_Asm_Expr {
    Expr node;
    Token tok;  ///< "asm"
    runtime::Slice<Expr*> param_types;
    Expr* return_type;  ///< or nil
    bool has_side_effects;
    bool is_align_stack;
    Inline_Asm_Dialect dialect;
    Pos open;
    Expr* constraints_string;
    Expr* asm_string;
    Pos close;
};

/// "proc{a, b}": a procedure group.
struct Proc_Group {
    Expr node;
    Token tok;  ///< "proc"
    Pos open;
    runtime::Slice<Expr*> args;
    Pos close;
};

// ---- Types ---------------------------------------------------------------------------

/// "typeid" with an optional specialisation.
struct Typeid_Type {
    Expr node;
    Token_Kind tok;  ///< `Typeid`
    Expr* specialization;  ///< or nil
};

/// A type marked by a directive.
struct Helper_Type {
    Expr node;
    Token_Kind tok;  ///< kind of the introducing token
    Expr* type;
};

/// "distinct type".
struct Distinct_Type {
    Expr node;
    Token_Kind tok;  ///< `Distinct`
    Expr* type;
};

/// "$name/specialization".
struct Poly_Type {
    Expr node;
    Pos dollar;  ///< zero for the names of an identifier list
    Ident* type;
    Expr* specialization;  ///< or nil
};

/// A procedure signature.
struct Proc_Type {
    Expr node;
    Token tok;  ///< "proc"
    Proc_Calling_Convention calling_convention;
    Field_List* params;
    Pos arrow;  ///< the "->" (left zero by the signature parser)
    Field_List* results;
    Proc_Tags tags;
    bool generic;
    bool diverging;
};

/// "^elem".
struct Pointer_Type {
    Expr node;
    Expr* tag;  ///< a directive tag before the type, or nil
    Pos pointer;
    Expr* elem;
};

/// "[^]elem".
struct Multi_Pointer_Type {
    Expr node;
    Pos open;
    Pos pointer;
    Pos close;
    Expr* elem;
};

/// "[len]elem" ("[]elem" and "[?]elem" too).
struct Array_Type {
    Expr node;
    Pos open;
    Expr* tag;  ///< or nil
    Expr* len;  ///< or nil
    Pos close;
    Expr* elem;
};

/// "[dynamic]elem".
struct Dynamic_Array_Type {
    Expr node;
    Expr* tag;  ///< or nil
    Pos open;
    Pos dynamic_pos;
    Pos close;
    Expr* elem;
};

/// "struct {...}".
struct Struct_Type {
    Expr node;
    Pos tok_pos;
    Field_List* poly_params;  ///< or nil
    Expr* align;              ///< or nil
    Expr* field_align;        ///< or nil
    Token where_token;        ///< zero when absent
    runtime::Slice<Expr*> where_clauses;
    bool is_packed;
    bool is_raw_union;
    bool is_no_copy;
    Field_List* fields;
    int64_t name_count;  ///< number of field names
};

/// "union {...}".
struct Union_Type {
    Expr node;
    Pos tok_pos;
    Field_List* poly_params;  ///< or nil
    Expr* align;              ///< or nil
    Union_Type_Kind kind;
    Token where_token;
    runtime::Slice<Expr*> where_clauses;
    runtime::Slice<Expr*> variants;
};

/// "enum base {...}".
struct Enum_Type {
    Expr node;
    Pos tok_pos;
    Expr* base_type;  ///< or nil
    Pos open;
    runtime::Slice<Expr*> fields;  ///< the enumerators
    Pos close;
    bool is_using;  ///< never set by the parser
};

/// "bit_set[elem; underlying]".
struct Bit_Set_Type {
    Expr node;
    Pos tok_pos;
    Pos open;
    Expr* elem;        ///< element type or range
    Expr* underlying;  ///< or nil
    Pos close;
};

/// "map[key]value".
struct Map_Type {
    Expr node;
    Pos tok_pos;
    Expr* key;
    Expr* value;
};

/// A type introduced by a relative tag.
struct Relative_Type {
    Expr node;
    Expr* tag;
    Expr* type;
};

/// "matrix[rows, columns]elem".
struct Matrix_Type {
    Expr node;
    Pos tok_pos;
    Expr* row_count;
    Expr* column_count;
    Expr* elem;
};

/// "bit_field backing {...}".
struct Bit_Field_Type {
    Expr node;
    Pos tok_pos;
    Expr* backing_type;
    Pos open;
    runtime::Slice<Bit_Field_Field*> fields;
    Pos close;
};

}  // namespace vesk_ast
