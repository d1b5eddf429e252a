// struct, union, enum, bit_set and bit_field types: source text -> printed
// tree, exact diagnostics and the token left current; node fields and
// positions; whole files of bit_field declarations.

#include <string>
#include <vector>

#include "core/vesk/parser/internal/expr_test_support.h"
#include "core/vesk/parser/internal/nesting.h"

namespace vesk_parser::test {
namespace {

using vesk_tokenizer::Token_Kind;

// ---- bit_field ---------------------------------------------------------------------------

TEST_F(Expr_Test, BitFieldTypes) {
    run_cases({
        {"bit_field uint {}", "(bit_field uint)"},
        {"bit_field uint {hello: bool | 1}", "(bit_field uint (bits hello bool 1))"},
        {"bit_field u16 {a: u8 | 3, b: bool | 1,}", "(bit_field u16 (bits a u8 3) (bits b bool 1))"},
        {"bit_field u8 {a: u8 | N * 2}", "(bit_field u8 (bits a u8 (* N 2)))"},
        // Names are not checked for duplicates.
        {"bit_field uint {hello: bool | 1, hello: bool | 5}", "(bit_field uint (bits hello bool 1) (bits hello bool 5))"},
        // Over several lines, with and without a comma after the last field.
        {"bit_field uint {\n\ta: bool | 1,\n\tb: u8 | 5,\n}", "(bit_field uint (bits a bool 1) (bits b u8 5))"},
        {"bit_field uint {\n\ta: bool | 1\n}", "(bit_field uint (bits a bool 1))"},
        // The brace may stand on the next line.
        {"bit_field uint\n{a: bool | 1}", "(bit_field uint (bits a bool 1))"},
        {"bit_field [2]u8 {}", "(bit_field (array 2 u8))"},
    });
}

TEST_F(Expr_Test, BitFieldErrors) {
    run_cases({
        // No backing type: the "{" is taken as the offending token, and the
        // brace check then reports the token after it.
        {"bit_field {x: i32 | 1}",
         "(bit_field nil (bits _ Bad 1))",
         {{1, 11, "Expected a backing type for a 'bit_field'"},
          {1, 12, "expected '{' after bit_field, got 'identifier'"},
          {1, 13, "expected 'identifier', got ':'"},
          {1, 15, "expected ':', got 'identifier'"},
          {1, 19, "expected a type"}}},
        {"bit_field u8 {a u8 | 1}", "(bit_field u8 (bits a Bad 1))",
         {{1, 17, "expected ':', got 'identifier'"}, {1, 20, "expected a type"}}},
        // At the end of the file the offending token is the end itself.
        {"bit_field", "(bit_field nil)",
         {{1, 10, "Expected a backing type for a 'bit_field'"}, {1, 10, "expected '{' after bit_field, got 'EOF'"},
          {1, 10, "expected '}' after field list, got 'EOF'"}},
         "EOF"},
    });
}

TEST_F(Expr_Test, BitFieldFieldsAndPositions) {
    run_cases(
        {
            {"bit_field uint {hello: bool | 1}",
             "(bit_field@1:1-1:33 uint@1:11-1:15 (bits@1:17-1:32 hello@1:17-1:22 bool@1:24-1:28 1@1:31-1:32))"},
            {"bit_field u8 {\n  a: u8 | 1 + 2, // trailing\n}",
             "(bit_field@1:1-3:2 u8@1:11-1:13 (bits@2:3-2:16 a@2:3-2:4 u8@2:6-2:8 (+@2:11-2:16 1@2:11-2:12 2@2:15-2:16)))"},
        },
        true);

    Expr_Outcome out = parse("bit_field uint { a: bool | 1 }");
    const auto* bf = vesk_ast::as<vesk_ast::Bit_Field_Type>(out.expr);
    ASSERT_NE(bf, nullptr);
    EXPECT_EQ(bf->tok_pos.column, 1);
    EXPECT_EQ(bf->open.column, 16);
    EXPECT_EQ(bf->close.column, 30);
    ASSERT_EQ(bf->fields.len, 1);
    const vesk_ast::Bit_Field_Field* field = bf->fields[0];
    EXPECT_EQ(field->docs, nullptr);
    EXPECT_EQ(field->comments, nullptr);
    EXPECT_NE(vesk_ast::as<vesk_ast::Ident>(field->name), nullptr);
    EXPECT_NE(vesk_ast::as<vesk_ast::Basic_Lit>(field->bit_size), nullptr);
}

// ---- struct ------------------------------------------------------------------------------

TEST_F(Expr_Test, StructTags) {
    run_cases({
        {"struct #packed {}", "(struct #packed (fields))"},
        {"struct #raw_union #no_copy {}", "(struct #raw_union #no_copy (fields))"},
        {"struct #align(8) {}", "(struct #align (paren 8) (fields))"},
        {"struct #align 8 {}", "(struct #align 8 (fields))"},
        {"struct #field_align 4 #align 16 {}", "(struct #align 16 #field_align 4 (fields))"},
        {"struct #packed #packed {}", "(struct #packed (fields))", {{1, 17, "duplicate struct tag '#packed'"}}},
        // A repeated align is reported and its last value wins.
        {"struct #align 4 #align 8 {}", "(struct #align 8 (fields))", {{1, 18, "duplicate struct tag '#align'"}}},
        {"struct #field_align 1 #field_align 2 {}", "(struct #field_align 2 (fields))",
         {{1, 24, "duplicate struct tag '#field_align'"}}},
        {"struct #raw_union #raw_union #no_copy #no_copy {}", "(struct #raw_union #no_copy (fields))",
         {{1, 20, "duplicate struct tag '#raw_union'"}, {1, 40, "duplicate struct tag '#no_copy'"}}},
        {"struct #raw_union #packed {}", "(struct #raw_union (fields))",
         {{1, 1, "'#raw_union' cannot also be '#packed"}}},
        {"struct #simple {}", "(struct (fields))", {{1, 9, "invalid struct tag '#simple"}}},
        // Whatever stands after "#" is consumed as the tag.
        {"struct # {}", "(struct (fields (field _ : Bad)))",
         {{1, 10, "expected 'identifier' after #, got '{'"}, {1, 10, "invalid struct tag '#{"},
          {1, 11, "expected '{', got '}'"}, {1, 12, "expected a type"},
          {1, 12, "expected '}' after field list, got 'EOF'"}},
         "EOF"},
    });
}

TEST_F(Expr_Test, StructFieldsAndWhereClauses) {
    run_cases({
        {"struct {a: int}", "(struct (fields (field a : int)))"},
        {"struct {a, b: int, c: f32}", "(struct (fields (field a b : int) (field c : f32)))"},
        {"struct {\n\tx: int,\n\ty: int,\n}", "(struct (fields (field x : int) (field y : int)))"},
        {"struct\n{x: int}", "(struct (fields (field x : int)))"},
        {"struct where N > 0 {}", "(struct where (> N 0) (fields))"},
        {"struct where a, b\n{}", "(struct where a b (fields))"},
    });

    Expr_Outcome out = parse("struct {a, b: int, c: f32}");
    const auto* st = vesk_ast::as<vesk_ast::Struct_Type>(out.expr);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->name_count, 3);
    EXPECT_EQ(st->where_token.kind, Token_Kind::Invalid);
    EXPECT_TRUE(st->where_clauses.empty());

    out = parse("struct where a, b {}");
    st = vesk_ast::as<vesk_ast::Struct_Type>(out.expr);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->where_token.kind, Token_Kind::Where);
    EXPECT_EQ(st->where_token.pos.column, 8);
    EXPECT_EQ(st->where_clauses.len, 2);
}

TEST_F(Expr_Test, StructPolymorphicParameters) {
    run_cases({
        {"struct($T: typeid) {}", "(struct (fields (field ($ T) : typeid)) (fields))"},
        {"struct($T: typeid, $N: int) {}", "(struct (fields (field ($ T) : typeid) (field ($ N) : int)) (fields))"},
        // A list without names is reported and dropped.
        {"struct(T) {}", "(struct (fields))", {{1, 8, "expected at least 1 polymorphic parameter"}}},
        {"struct() {}", "(struct (fields))", {{1, 8, "expected at least 1 polymorphic parameter"}}},
        // An unclosed list runs to the end of the file; each closer then reports it.
        {"struct($T: typeid {}", "(struct (fields (field ($ T) : typeid) (field _ : Bad)) (fields))",
         {{1, 19, "expected 'identifier', got '{'"}, {1, 20, "expected ':' after field list, got '}'"},
          {1, 21, "expected a type"}, {1, 21, "expected ')' after parameter list, got 'EOF'"},
          {1, 21, "expected '{', got 'EOF'"}, {1, 21, "expected '}' after field list, got 'EOF'"}},
         "EOF"},
    });
    Expr_Outcome out = parse("struct($T: typeid) {}");
    const auto* st = vesk_ast::as<vesk_ast::Struct_Type>(out.expr);
    ASSERT_NE(st, nullptr);
    ASSERT_NE(st->poly_params, nullptr);
    EXPECT_EQ(st->poly_params->list.len, 1);
    EXPECT_EQ(st->name_count, 0);
}

TEST_F(Expr_Test, StructPositions) {
    run_cases(
        {
            {"struct {a: int}", "(struct@1:1-1:16 (fields@1:9-1:15 (field@1:9-1:15 a@1:9-1:10 : int@1:12-1:15)))"},
            {"struct {\n}", "(struct@1:1-2:2 (fields@2:1-2:1))"},
        },
        true);
    Expr_Outcome out = parse("struct {}");
    const auto* st = vesk_ast::as<vesk_ast::Struct_Type>(out.expr);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->tok_pos.column, 1);
}

// Tags and where clauses are read as in a type (depth -1), whatever the
// depth outside; the depth is back afterwards (checked by `parse`).
TEST_F(Expr_Test, StructTagsAndWhereClausesReadAtTypeDepth) {
    const Expr_Setup deep{.expression_depth = 2};
    run_cases({
        // At depth -1 "in" is no operator: the align value ends before it.
        // The stray "{" is reported and the list closer stops at the "}", which stays current.
        {"struct #align x in y {}", "(struct #align x (fields (field _ : y)))",
         {{1, 17, "expected '{', got 'in'"}, {1, 22, "expected '}' after field list, got '{'"}},
         "}",
         deep},
        {"struct where x in y {}", "(struct where x (fields (field _ : y)))",
         {{1, 16, "expected '{', got 'in'"}, {1, 21, "expected '}' after field list, got '{'"}},
         "}",
         deep},
    });
}

// ---- union ----------------------------------------------------------------------------

TEST_F(Expr_Test, UnionTypes) {
    run_cases({
        {"union {}", "(union)"},
        {"union {int, f32,}", "(union int f32)"},
        {"union {int, ^T, []u8}", "(union int (^ T) (array nil u8))"},
        {"union {\n\tint,\n\tf32,\n}", "(union int f32)"},
        {"union {\n\tint,\n\tf32\n}", "(union int f32)"},
        {"union #no_nil {int}", "(union #no_nil int)"},
        {"union #shared_nil {int}", "(union #shared_nil int)"},
        {"union #align(4) {int}", "(union #align (paren 4) int)"},
        {"union($T: typeid) {T}", "(union (fields (field ($ T) : typeid)) T)"},
        {"union($T: typeid) where size_of(T) > 4 {T}", "(union (fields (field ($ T) : typeid)) where (> (call size_of T) 4) T)"},
    });
}

TEST_F(Expr_Test, UnionErrors) {
    run_cases({
        {"union #maybe {int}", "(union int)",
         {{1, 8, "#maybe functionality has now been merged with standard 'union' functionality"}}},
        {"union #no_nil #shared_nil {int}", "(union #no_nil int)",
         {{1, 27, "#shared_nil and #no_nil cannot be applied together"}}},
        {"union #no_nil #no_nil {int}", "(union #no_nil int)", {{1, 16, "duplicate union tag '#no_nil'"}}},
        {"union #shared_nil #shared_nil {}", "(union #shared_nil)", {{1, 20, "duplicate union tag '#shared_nil'"}}},
        {"union #align 1 #align 2 {}", "(union #align 2)", {{1, 17, "duplicate union tag '#align'"}}},
        {"union #packed {}", "(union)", {{1, 8, "invalid union tag '#packed"}}},
        {"union(T) {}", "(union)", {{1, 7, "expected at least 1 polymorphic parameter"}}},
        // A variant that is no type is reported by the type parser and left out.
        {"union {int, +}", "(union int)",
         {{1, 13, "expected a type"}, {1, 13, "expected '}' after field list, got '+'"}},
         "}"},
        {"union int", "(union)",
         {{1, 7, "expected '{' after union, got 'identifier'"}, {1, 10, "expected a type"},
          {1, 10, "expected '}' after field list, got 'EOF'"}},
         "EOF"},
    });
    Expr_Outcome out = parse("union #maybe {int}");
    const auto* ut = vesk_ast::as<vesk_ast::Union_Type>(out.expr);
    ASSERT_NE(ut, nullptr);
    EXPECT_EQ(ut->kind, vesk_ast::Union_Type_Kind::Normal);
    out = parse("union #no_nil #shared_nil {int}");
    ut = vesk_ast::as<vesk_ast::Union_Type>(out.expr);
    ASSERT_NE(ut, nullptr);
    EXPECT_EQ(ut->kind, vesk_ast::Union_Type_Kind::no_nil);
    EXPECT_EQ(ut->tok_pos.column, 1);
    EXPECT_EQ(ut->poly_params, nullptr);
}

TEST_F(Expr_Test, UnionPositions) {
    run_cases({{"union {int, f32}", "(union@1:1-1:17 int@1:8-1:11 f32@1:13-1:16)"}}, true);
}

// ---- enum ------------------------------------------------------------------------------

TEST_F(Expr_Test, EnumTypes) {
    run_cases({
        {"enum {}", "(enum nil)"},
        {"enum {A, B = 2}", "(enum nil A (= B 2))"},
        {"enum i32 {A}", "(enum i32 A)"},
        {"enum u8 {A = 1 << 2, B,}", "(enum u8 (= A (<< 1 2)) B)"},
        {"enum {\n\tA,\n\tB,\n}", "(enum nil A B)"},
        {"enum {\n\tA,\n\tB\n}", "(enum nil A B)"},
        {"enum i32\n{A}", "(enum i32 A)"},
    });
    run_cases({{"enum i32 {A, B}", "(enum@1:1-1:16 i32@1:6-1:9 A@1:11-1:12 B@1:14-1:15)"}}, true);

    Expr_Outcome out = parse("enum {A}");
    const auto* et = vesk_ast::as<vesk_ast::Enum_Type>(out.expr);
    ASSERT_NE(et, nullptr);
    EXPECT_EQ(et->open.column, 6);
    EXPECT_EQ(et->close.column, 8);
    EXPECT_FALSE(et->is_using);
}

TEST_F(Expr_Test, EnumErrors) {
    run_cases({
        // No line ends after the keyword, so the brace may follow on the next line.
        {"enum\n{A}", "(enum nil A)"},
        {"enum {A B}", "(enum nil A)", {{1, 9, "expected '}' after field list, got 'identifier'"}}, "}"},
        // A written ';' is reported at the end of its line as a missing comma.
        {"enum {A; B}", "(enum nil A)",
         {{1, 11, "expected a comma, got ;"}, {1, 10, "expected '}' after field list, got 'identifier'"}},
         "}"},
        {"enum i32 A}", "(enum i32)", {{1, 10, "expected '{', got 'identifier'"}}},
    });
}

// ---- bit_set -------------------------------------------------------------------------------

TEST_F(Expr_Test, BitSetTypes) {
    run_cases({
        {"bit_set[Flag]", "(bit_set Flag)"},
        {"bit_set[Flag; u32]", "(bit_set Flag u32)"},
        {"bit_set[0..<8]", "(bit_set (..< 0 8))"},
        {"bit_set['a'..='z'; u32]", "(bit_set (..= 'a' 'z') u32)"},
        {"bit_set[0..=N - 1]", "(bit_set (..= 0 (- N 1)))"},
    });
    // The element is a range whatever the setting outside, which comes back afterwards.
    run_cases({{"bit_set[0..<8]", "(bit_set (..< 0 8))", {}, "newline", {.ranges_allowed = false}},
               {"bit_set[0..<8]", "(bit_set (..< 0 8))", {}, "newline", {.ranges_allowed = true}},
               {"bit_set[0..<8; u16]", "(bit_set (..< 0 8) u16)", {}, "newline", TYPE_POSITION}});
    run_cases({{"bit_set[E; u8]", "(bit_set@1:1-1:15 E@1:9-1:10 u8@1:12-1:14)"}}, true);

    Expr_Outcome out = parse("bit_set[E]");
    const auto* bs = vesk_ast::as<vesk_ast::Bit_Set_Type>(out.expr);
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(bs->open.column, 8);
    EXPECT_EQ(bs->close.column, 10);
    EXPECT_EQ(bs->underlying, nullptr);
}

TEST_F(Expr_Test, BitSetErrors) {
    run_cases({
        // The line-end semicolon after the element is taken as the separator
        // before an underlying type.
        {"bit_set[E", "(bit_set E Bad)", {{1, 10, "expected a type"}, {1, 10, "expected ']', got 'EOF'"}}, "EOF"},
        {"bit_set E]", "(bit_set Bad Bad)",
         {{1, 9, "expected '[', got 'identifier'"}, {1, 10, "expected an operand"}, {1, 11, "expected a type"},
          {1, 11, "expected ']', got 'EOF'"}},
         "EOF"},
    });
}

// ---- Values inside types --------------------------------------------------------------------

// The expressions inside a type are values: a missing operand there is
// reported where value position reports it, never left as an unreported
// error node; in a type it is reported once and the type goes on after it.
TEST_F(Expr_Test, MissingValuesInsideTypesAreReported) {
    const char* sources[] = {
        "bit_field u8 {a: u8 | }",
        "bit_field u8 {a: u8 | 1 + }",
        "bit_set[]",
        "bit_set[; u8]",
        "struct #align {}",
        "union #align {int}",
        "struct where , a {}",
        "enum {A = }",
    };
    for (const char* src : sources) {
        SCOPED_TRACE(src);
        const Expr_Outcome in_type = parse(src, TYPE_POSITION);
        const Expr_Outcome in_value = parse(src);
        ASSERT_EQ(in_type.diags.size(), 1u);
        EXPECT_EQ(in_type.diags[0].message, "expected an operand");
        ASSERT_FALSE(in_value.diags.empty());
        EXPECT_EQ(in_value.diags[0], in_type.diags[0]);
    }
    run_cases({{"bit_field u8 {a: u8 | }", "(bit_field u8 (bits a u8 Bad))", {{1, 23, "expected an operand"}},
                "newline", TYPE_POSITION},
               {"union #align {int}", "(union #align Bad int)", {{1, 14, "expected an operand"}}, "newline",
                TYPE_POSITION},
               {"union #align {int}", "(union #align Bad)",
                {{1, 14, "expected an operand"},
                 {1, 19, "expected '{' after union, got 'newline'"},
                 {1, 19, "expected '}' after field list, got 'EOF'"}},
                "EOF"}});
}

// ---- In context --------------------------------------------------------------------------

// A compound type is a literal type: "{" after it starts a literal in value
// position, and nothing in type position.
TEST_F(Expr_Test, CompoundTypesBeforeLiterals) {
    run_cases({
        {"struct {x: int}{1}", "(lit (struct (fields (field x : int))) 1)"},
        {"bit_set[E]{.A}", "(lit (bit_set E) (implicit. A))"},
        {"[]union {int, f32}", "(array nil (union int f32))", {}, "newline", TYPE_POSITION},
        {"^struct {next: ^Node}", "(^ (struct (fields (field next : (^ Node)))))", {}, "newline", TYPE_POSITION},
    });
}

TEST_F(Expr_Test, ReasonablyNestedCompoundTypesParse) {
    const std::string src = repeat("struct {a: ", 60) + "int" + repeat("}", 60);
    Expr_Outcome out = parse(src);
    EXPECT_TRUE(out.diags.empty()) << testing::PrintToString(out.diags);
    EXPECT_EQ(out.next, "newline");
}

// Hostile nesting of compound types is reported at the bound, not overflowed.
TEST_F(Expr_Test, HostileNestingOfCompoundTypesIsBounded) {
    constexpr int n = 100000;
    const std::string cases[] = {
        repeat("struct {a: ", n) + "int" + repeat("}", n),
        repeat("union {", n) + "int" + repeat("}", n),
        repeat("enum {", n) + "A" + repeat("}", n),
        repeat("bit_set[", n) + "E" + repeat("]", n),
        repeat("bit_field ", n) + "u8 {}",
        repeat("bit_field u8 {a: ", n) + "u8" + repeat(" | 1}", n),
        repeat("struct #align ", n) + "1 {}",
        repeat("struct {", n),
    };
    for (const std::string& src : cases) {
        SCOPED_TRACE(src.substr(0, 24));
        Expr_Outcome out = parse(src);
        ASSERT_FALSE(out.diags.empty());
        EXPECT_EQ(out.diags[0].message, "expression is nested too deeply");
        EXPECT_LE(static_cast<int64_t>(out.diags.size()), 4 * MAX_RECURSION_DEPTH);
    }
}

// ---- Whole files -----------------------------------------------------------------------------

struct File_Outcome {
    bool ok = false;
    vesk_ast::File* file = nullptr;
    std::vector<Short_Diag> diags;
};

File_Outcome parse_whole_file(std::string_view src) {
    recorded().clear();
    Parse_State p = default_parser({Parse_Option::Relaxed_Semicolons});
    p.error_hook = recording_hook;
    p.warning_hook = recording_hook;
    auto* file = vesk_ast::new_from_positions<vesk_ast::File>({}, {});
    file->src = runtime::clone_string(src, runtime::context().allocator).value;
    file->fullpath = "test.vesk";
    File_Outcome out;
    out.ok = parse_file(p, file);
    out.file = file;
    out.diags = short_diags();
    return out;
}

// The program's own bit-field test source, byte for byte: it must parse
// without any diagnostic.
TEST_F(Parser_Test, ProgramBitFieldSourceParsesWithoutDiagnostics) {
    constexpr char source[] =
        "\npackage main\n\nFoo :: bit_field uint {}\n\nFoo :: bit_field uint {hello: bool | 1}\n\n"
        "Foo :: bit_field uint {\n\thello: bool | 1,\n\thello: bool | 5,\n}\n\n"
        "// Hellope 1.\nFoo :: bit_field uint {\n\t// Hellope 2.\n\thello: bool | 1,\n\thello: bool | 5, // Hellope 3.\n}\n\t\t";
    static_assert(sizeof source - 1 == 252);

    const File_Outcome out = parse_whole_file(source);
    EXPECT_TRUE(out.ok);
    EXPECT_TRUE(out.diags.empty()) << testing::PrintToString(out.diags);
    EXPECT_EQ(out.file->syntax_error_count, 0);
    ASSERT_EQ(out.file->decls.len, 4);

    const int64_t field_counts[] = {0, 1, 2, 2};
    for (int64_t i = 0; i < 4; i += 1) {
        const auto* decl = vesk_ast::as<vesk_ast::Value_Decl>(out.file->decls[i]);
        ASSERT_NE(decl, nullptr);
        ASSERT_EQ(decl->values.len, 1);
        const auto* bf = vesk_ast::as<vesk_ast::Bit_Field_Type>(decl->values[0]);
        ASSERT_NE(bf, nullptr);
        EXPECT_EQ(bf->fields.len, field_counts[i]);
        // Comments go to the file's groups, never to the fields.
        for (const vesk_ast::Bit_Field_Field* f : bf->fields) {
            EXPECT_EQ(f->docs, nullptr);
            EXPECT_EQ(f->comments, nullptr);
        }
    }
    EXPECT_EQ(out.file->comments.len, 3);
}

}  // namespace
}  // namespace vesk_parser::test
