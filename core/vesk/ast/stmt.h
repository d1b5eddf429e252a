#pragma once
// Statement nodes (`Stmt` head), declaration nodes (`Decl` head, so also
// statements), and the attribute and field nodes (plain `Node` head), with the
// field flags and the tables that name them. Fields the parser does not fill
// stay zero; lists come from the parser's allocator; strings are views into
// the file's source text.

#include <array>
#include <cstdint>
#include <string_view>

#include "core/runtime/slice.h"
#include "core/vesk/ast/expr.h"
#include "core/vesk/ast/node.h"
#include "core/vesk/tokenizer/token.h"

namespace vesk_ast {

// ---- Statements ------------------------------------------------------------------------

/// A statement that failed to parse; its head spans the skipped text.
struct Bad_Stmt {
    Stmt node;
};

/// An empty statement.
struct Empty_Stmt {
    Stmt node;
    Pos semicolon;
};

/// An expression used as a statement.
struct Expr_Stmt {
    Stmt node;
    Expr* expr;
};

/// A directive applied to a statement ("#name stmt").
struct Tag_Stmt {
    Stmt node;
    Token op;  ///< the '#'
    std::string_view name;
    Stmt* stmt;
};

/// "lhs op rhs" with "=" or a compound assignment operator.
struct Assign_Stmt {
    Stmt node;
    runtime::Slice<Expr*> lhs;
    Token op;
    runtime::Slice<Expr*> rhs;
};

/// "{...}", or a single statement after "do".
struct Block_Stmt {
    Stmt node;
    Expr* label;  ///< or nil
    Pos open;
    runtime::Slice<Stmt*> stmts;
    Pos close;
    bool uses_do;
};

/// "if init; cond {...} else ...".
struct If_Stmt {
    Stmt node;
    Expr* label;  ///< or nil
    Pos if_pos;
    Stmt* init;  ///< or nil
    Expr* cond;
    Stmt* body;
    Pos else_pos;
    Stmt* else_stmt;  ///< or nil
};

/// "when cond {...} else ...".
struct When_Stmt {
    Stmt node;
    Pos when_pos;
    Expr* cond;
    Stmt* body;
    Stmt* else_stmt;  ///< or nil
};

/// "return results".
struct Return_Stmt {
    Stmt node;
    runtime::Slice<Expr*> results;
};

/// "defer stmt".
struct Defer_Stmt {
    Stmt node;
    Stmt* stmt;
};

/// "for init; cond; post {...}".
struct For_Stmt {
    Stmt node;
    Expr* label;  ///< or nil
    Pos for_pos;
    Stmt* init;  ///< or nil
    Expr* cond;  ///< or nil
    Stmt* post;  ///< or nil
    Stmt* body;
};

/// "for vals in expr {...}".
struct Range_Stmt {
    Stmt node;
    Expr* label;  ///< or nil
    Pos for_pos;
    runtime::Slice<Expr*> vals;
    Pos in_pos;
    Expr* expr;
    Stmt* body;
    bool reverse;  ///< set by a directive on the statement
};

/// An unrolled "for val0, val1 in expr {...}".
struct Inline_Range_Stmt {
    Stmt node;
    Expr* label;  ///< or nil
    Pos inline_pos;
    Pos for_pos;
    Expr* val0;  ///< or nil
    Expr* val1;  ///< or nil
    Pos in_pos;
    Expr* expr;
    Stmt* body;
};

/// "case list: body" (an empty list for the default clause).
struct Case_Clause {
    Stmt node;
    Pos case_pos;
    runtime::Slice<Expr*> list;
    Token terminator;  ///< the ":"
    runtime::Slice<Stmt*> body;
};

/// "switch init; cond {...}".
struct Switch_Stmt {
    Stmt node;
    Expr* label;  ///< or nil
    Pos switch_pos;
    Stmt* init;  ///< or nil
    Expr* cond;  ///< or nil
    Stmt* body;
    bool partial;
};

/// "switch v in x {...}".
struct Type_Switch_Stmt {
    Stmt node;
    Expr* label;  ///< or nil
    Pos switch_pos;
    Stmt* tag;   ///< the clause that binds the switched value
    Expr* expr;  ///< not filled by the parser
    Stmt* body;
    bool partial;
};

/// "break", "continue" or "fallthrough", with an optional label.
struct Branch_Stmt {
    Stmt node;
    Token tok;
    Ident* label;  ///< or nil
};

/// "using list".
struct Using_Stmt {
    Stmt node;
    runtime::Slice<Expr*> list;
};

// ---- Declarations -------------------------------------------------------------------------

/// A declaration that failed to parse.
struct Bad_Decl {
    Decl node;
};

/// "names : type = values" (variable) or "names : type : values" (constant).
struct Value_Decl {
    Decl node;
    Comment_Group* docs;
    runtime::Dynamic_Array<Attribute*> attributes;
    runtime::Slice<Expr*> names;
    Expr* type;  ///< or nil
    runtime::Slice<Expr*> values;
    Comment_Group* comment;  ///< never set by the parser
    bool is_using;
    bool is_mutable;  ///< true for a variable
};

/// "package name".
struct Package_Decl {
    Decl node;
    Comment_Group* docs;
    Token token;  ///< "package"
    std::string_view name;
    Comment_Group* comment;
};

/// "import name "path"".
struct Import_Decl {
    Decl node;
    Comment_Group* docs;
    bool is_using;
    Token import_tok;
    Token name;     ///< the alias written before the path
    Token relpath;  ///< the path as written (a string literal)
    std::string_view fullpath;
    Comment_Group* comment;
};

/// "foreign library {...}".
struct Foreign_Block_Decl {
    Decl node;
    Comment_Group* docs;
    runtime::Dynamic_Array<Attribute*> attributes;
    Token tok;  ///< "foreign"
    Expr* foreign_library;  ///< or nil
    Stmt* body;
};

/// "foreign import name "path"" or "foreign import name {paths}".
struct Foreign_Import_Decl {
    Decl node;
    Comment_Group* docs;
    runtime::Dynamic_Array<Attribute*> attributes;
    Token foreign_tok;
    Token import_tok;
    Ident* name;
    std::string_view collection_name;  ///< left empty by the parser
    runtime::Slice<std::string_view> fullpaths;
    Comment_Group* comment;
};

// ---- Attributes and fields ------------------------------------------------------------------

/// "@(elems)" or "@name" before a declaration.
struct Attribute {
    Node node;
    Token_Kind tok;  ///< kind of the introducing token
    Pos open;        ///< the "(" of a parenthesised list
    runtime::Slice<Expr*> elems;  ///< `Field_Value` for named elements
    Pos close;
};

/// One flag of a field: a prefix, a directive, or what a field list allows (stored in 64 bits).
enum class Field_Flag : uint64_t {
    Invalid = 0,
    Unknown = 1,
    Ellipsis = 2,
    Using = 3,
    No_Alias = 4,
    C_Vararg = 5,
    Const = 6,
    Any_Int = 7,
    Subtype = 8,
    By_Ptr = 9,
    No_Broadcast = 10,
    Results = 11,
    Tags = 12,
    Default_Parameters = 13,
    Typeid_Token = 14,
};
/// Bit set of `Field_Flag` in 16 bits.
using Field_Flags = Bit_Set<Field_Flag, uint16_t>;

/// How messages name each field flag, indexed by flag.
inline constexpr std::array<std::string_view, 15> field_flag_strings = {
    "",           // Invalid
    "",           // Unknown
    "..",         // Ellipsis
    "using",      // Using
    "#no_alias",  // No_Alias
    "#c_vararg",  // C_Vararg
    "#const",     // Const
    "#any_int",   // Any_Int
    "#subtype",   // Subtype
    "#by_ptr",    // By_Ptr
    "#no_broadcast",       // No_Broadcast
    "results",             // Results
    "field tag",           // Tags
    "default parameters",  // Default_Parameters
    "typeid",              // Typeid_Token
};
static_assert(field_flag_strings.size() == static_cast<uint64_t>(Field_Flag::Typeid_Token) + 1);

/// A directive name (as written after '#') and the field flag it sets.
struct Field_Hash_Flag {
    std::string_view name;
    Field_Flag flag;
};

/// The field directives, in the order the field-prefix reader tries them.
inline constexpr std::array<Field_Hash_Flag, 7> field_hash_flag_strings = {{
    {"no_alias", Field_Flag::No_Alias},
    {"c_vararg", Field_Flag::C_Vararg},
    {"const", Field_Flag::Const},
    {"any_int", Field_Flag::Any_Int},
    {"subtype", Field_Flag::Subtype},
    {"by_ptr", Field_Flag::By_Ptr},
    {"no_broadcast", Field_Flag::No_Broadcast},
}};

/// Names that share a type (and default value) in a parameter, result or struct field list.
struct Field {
    Node node;
    Comment_Group* docs;
    runtime::Slice<Expr*> names;
    Expr* type;           ///< or nil
    Expr* default_value;  ///< or nil
    Token tag;            ///< the field tag string, zero when absent
    Field_Flags flags;
    Comment_Group* comment;
};

/// A bracketed list of fields.
struct Field_List {
    Node node;
    Pos open;  ///< left zero by the field-list parser
    runtime::Slice<Field*> list;
    Pos close;  ///< left zero by the field-list parser
};

/// "name: type | bit_size" in a bit_field type.
struct Bit_Field_Field {
    Node node;
    Comment_Group* docs;  ///< never set by the parser
    Expr* name;
    Expr* type;
    Expr* bit_size;
    Comment_Group* comments;  ///< never set by the parser
};

}  // namespace vesk_ast
