// Field lists and their prefixes: the text after a list's opener -> printed
// field list, name count, exact diagnostics and the token left current.

#include <string>
#include <vector>

#include "core/vesk/parser/internal/expr_test_support.h"
#include "core/vesk/parser/internal/ident.h"

namespace vesk_parser::test {
namespace {

using vesk_ast::Field_Flag;
using vesk_ast::Field_Flags;
using vesk_tokenizer::Token_Kind;

struct Field_Outcome {
    vesk_ast::Field_List* list = nullptr;
    std::string tree;
    int64_t name_count = 0;
    std::vector<Short_Diag> diags;
    std::string next;
};

class Field_List_Test : public Parser_Test {
public:
    /// Parses the list that `src` starts with, closed by `follow`, allowing `allowed`.
    static Field_Outcome parse(std::string_view src, Field_Flags allowed, Token_Kind follow = Token_Kind::Close_Paren,
                               bool positions = false) {
        recorded().clear();
        Parse_State p = recording_parser();
        vesk_ast::File* file = make_file(src);
        start(p, file);

        Field_Outcome out;
        const Field_List_Result result = parse_field_list(p, follow, allowed);
        out.list = result.list;
        out.name_count = result.name_count;
        Expr_Printer printer{positions, {}};
        printer.print_field_list(result.list);
        out.tree = printer.out;
        out.diags = short_diags();
        out.next = std::string(vesk_tokenizer::token_to_string(p.current_token));

        EXPECT_EQ(p.expression_depth, 0);
        EXPECT_FALSE(p.types_allowed);
        EXPECT_EQ(p.recursion_depth, 0);
        EXPECT_EQ(file->syntax_error_count, static_cast<int64_t>(out.diags.size()));
        return out;
    }
};

struct Case {
    const char* src;
    const char* tree;
    int64_t name_count = 0;
    std::vector<Short_Diag> diags = {};
    const char* next = ")";
};

void run_cases(Field_Flags allowed, const std::vector<Case>& cases, Token_Kind follow = Token_Kind::Close_Paren,
               bool positions = false) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.src);
        const Field_Outcome out = Field_List_Test::parse(c.src, allowed, follow, positions);
        EXPECT_EQ(out.tree, c.tree);
        EXPECT_EQ(out.name_count, c.name_count);
        EXPECT_EQ(out.diags, c.diags);
        EXPECT_EQ(out.next, c.next);
    }
}

// ---- Prefixes ------------------------------------------------------------------------

TEST_F(Field_List_Test, PrefixReader) {
    struct Prefix_Case {
        const char* src;
        Field_Flag flag;
        const char* next;
    };
    const Prefix_Case cases[] = {
        {"x", Field_Flag::Invalid, "identifier"},
        {"", Field_Flag::Invalid, "EOF"},
        {"using x", Field_Flag::Using, "identifier"},
        {"#no_alias x", Field_Flag::No_Alias, "identifier"},
        {"#c_vararg x", Field_Flag::C_Vararg, "identifier"},
        {"#const x", Field_Flag::Const, "identifier"},
        {"#any_int x", Field_Flag::Any_Int, "identifier"},
        {"#subtype x", Field_Flag::Subtype, "identifier"},
        {"#by_ptr x", Field_Flag::By_Ptr, "identifier"},
        {"#no_broadcast x", Field_Flag::No_Broadcast, "identifier"},
        {"#optional_ok x", Field_Flag::Unknown, "identifier"},
        // The token after '#' is taken whatever it is.
        {"#1 x", Field_Flag::Unknown, "identifier"},
        {"#) x", Field_Flag::Unknown, "identifier"},
    };
    for (const Prefix_Case& c : cases) {
        SCOPED_TRACE(c.src);
        Parse_State p = recording_parser();
        start(p, make_file(c.src));
        EXPECT_EQ(is_token_field_prefix(p), c.flag);
        EXPECT_EQ(vesk_tokenizer::token_to_string(p.current_token), c.next);
        EXPECT_TRUE(recorded().empty());
    }
}

TEST_F(Field_List_Test, PrefixRuns) {
    struct Run_Case {
        const char* src;
        Field_Flags flags;
        std::vector<Short_Diag> diags;
    };
    const Run_Case cases[] = {
        {"x", {}, {}},
        {"using #no_alias x", {Field_Flag::Using, Field_Flag::No_Alias}, {}},
        {"using using x", {Field_Flag::Using}, {{1, 13, "multiple 'using' in this field list"}}},
        {"#no_alias #no_alias #const x",
         {Field_Flag::No_Alias, Field_Flag::Const},
         {{1, 28, "multiple '#no_alias' in this field list"}}},
        // Repeats are reported once per flag, in flag order, whatever order they were written in.
        {"#const using #const using #const x",
         {Field_Flag::Using, Field_Flag::Const},
         {{1, 34, "multiple 'using' in this field list"}, {1, 34, "multiple '#const' in this field list"}}},
        {"#foo x", {}, {{1, 2, "unknown prefix kind '#foo'"}}},
        {"#1 #foo #foo x", {}, {{1, 2, "unknown prefix kind '#1'"}, {1, 5, "unknown prefix kind '#foo'"},
                                {1, 10, "unknown prefix kind '#foo'"}}},
    };
    for (const Run_Case& c : cases) {
        SCOPED_TRACE(c.src);
        recorded().clear();
        Parse_State p = recording_parser();
        start(p, make_file(c.src));
        EXPECT_EQ(parse_field_prefixes(p), c.flags);
        EXPECT_EQ(short_diags(), c.diags);
        EXPECT_EQ(p.current_token.text, "x");
    }
}

TEST_F(Field_List_Test, PrefixCheck) {
    struct Check_Case {
        int64_t name_count;
        Field_Flags allowed;
        Field_Flags set;
        Field_Flags kept;
        std::vector<std::string> messages;
    };
    const Check_Case cases[] = {
        {1, Param_List_Flags, {Field_Flag::Using, Field_Flag::No_Alias}, {Field_Flag::Using, Field_Flag::No_Alias}, {}},
        {2, Param_List_Flags, {Field_Flag::Using, Field_Flag::Const}, {Field_Flag::Const},
         {"cannot apply 'using' to more than one of the same type"}},
        {1, Param_List_Flags, {Field_Flag::Subtype}, {}, {"'#subtype' is not allowed within this field list"}},
        {1, Struct_List_Flags, {Field_Flag::No_Alias, Field_Flag::Subtype}, {Field_Flag::Subtype},
         {"'#no_alias' is not allowed within this field list"}},
        // Every disallowed flag once, in flag order.
        {1, Poly_Param_List_Flags, {Field_Flag::No_Broadcast, Field_Flag::Using, Field_Flag::By_Ptr, Field_Flag::C_Vararg}, {},
         {"'using' is not allowed within this field list", "'#c_vararg' is not allowed within this field list",
          "'#by_ptr' is not allowed within this field list", "'#no_broadcast' is not allowed within this field list"}},
        // `using` on several names is reported once, as that, not again as disallowed.
        {3, Poly_Param_List_Flags, {Field_Flag::Using}, {}, {"cannot apply 'using' to more than one of the same type"}},
    };
    for (const Check_Case& c : cases) {
        recorded().clear();
        Parse_State p = recording_parser();
        start(p, make_file("  :"));
        EXPECT_EQ(check_field_flag_prefixes(p, c.name_count, c.allowed, c.set), c.kept);
        std::vector<std::string> messages;
        for (const Diag& d : recorded()) {
            EXPECT_EQ(d.column, 3) << "reported at the current token";
            messages.push_back(d.message);
        }
        EXPECT_EQ(messages, c.messages);
    }
}

TEST_F(Field_List_Test, PrefixesOnEntries) {
    run_cases(Param_List_Flags,
              {
                  {"using x: T)", "(fields (field x : T {using}))", 1},
                  {"using using x: T)", "(fields (field x : T {using}))", 1,
                   {{1, 13, "multiple 'using' in this field list"}}},
                  {"#no_alias #no_alias #const x: T)", "(fields (field x : T {#no_alias,#const}))", 1,
                   {{1, 28, "multiple '#no_alias' in this field list"}}},
                  {"#foo x: T)", "(fields (field x : T))", 1, {{1, 2, "unknown prefix kind '#foo'"}}},
                  {"#1 x: T)", "(fields (field x : T))", 1, {{1, 2, "unknown prefix kind '#1'"}}},
                  {"using a, b: T)", "(fields (field a b : T))", 2,
                   {{1, 11, "cannot apply 'using' to more than one of the same type"}}},
                  {"#subtype x: T)", "(fields (field x : T))", 1,
                   {{1, 11, "'#subtype' is not allowed within this field list"}}},
                  // Only the prefixes before the first name of a run apply to its entry.
                  {"#no_alias a, b: ^T)", "(fields (field a b : (^ T) {#no_alias}))", 2},
                  {"a, #no_alias b: ^T)", "(fields (field a b : (^ T)))", 2},
                  // Later entries read their own prefixes.
                  {"a: T, #any_int #by_ptr b: T)", "(fields (field a : T) (field b : T {#any_int,#by_ptr}))", 2},
                  // Unnamed entries are checked at the token after the list, against the run's length.
                  {"using T)", "(fields (field _ : T {using}))"},
                  {"using T, U)", "(fields (field _ : T) (field _ : U))", 0,
                   {{1, 11, "cannot apply 'using' to more than one of the same type"}}},
              });
    run_cases(Struct_List_Flags,
              {
                  {"#no_alias x: T}", "(fields (field x : T))", 1,
                   {{1, 12, "'#no_alias' is not allowed within this field list"}}, "}"},
                  {"using #subtype x: T}", "(fields (field x : T {using,#subtype}))", 1, {}, "}"},
              },
              Token_Kind::Close_Brace);
}

// ---- Forms ---------------------------------------------------------------------------

TEST_F(Field_List_Test, UnnamedAndNamedForms) {
    run_cases(Param_List_Flags,
              {
                  {")", "(fields)"},
                  {"int, f32)", "(fields (field _ : int) (field _ : f32))"},
                  {"int, f32,)", "(fields (field _ : int) (field _ : f32))"},
                  {"a: int)", "(fields (field a : int))", 1},
                  {"a, b: int, c := 1)", "(fields (field a b : int) (field c : nil = 1))", 3},
                  {"a: int, b: f32,)", "(fields (field a : int) (field b : f32))", 2},
                  {"a: int = 1 + 2)", "(fields (field a : int = (+ 1 2)))", 1},
                  {"T: typeid, $U: typeid/T)", "(fields (field T : typeid) (field ($ U) : (typeid/ T)))", 2},
                  {"$T: typeid/int)", "(fields (field ($ T) : (typeid/ int)))", 1},
                  {"x: $T)", "(fields (field x : ($ T)))", 1},
                  {"a, $T: int)", "(fields (field a ($ T) : int))", 2,
                   {{1, 4, "mixture of polymorphic and non-polymorphic identifiers"}}},
                  // A run that is not closed and meets no ':' ends the list where it stopped.
                  {"int f32)", "(fields (field _ : int))", 0, {}, "identifier"},
                  {"int; f32)", "(fields (field _ : int))", 0, {}, ";"},
                  {"int", "(fields (field _ : int))", 0, {}, "newline"},
                  {"a: int", "(fields (field a : int))", 1, {}, "EOF"},
              });
}

TEST_F(Field_List_Test, Positions) {
    run_cases(Param_List_Flags,
              {
                  {"  )", "(fields@1:3-1:3)"},
                  // An unnamed entry is named "_", one column wide at its type's start.
                  {"int, f32)",
                   "(fields@1:1-1:9 (field@1:1-1:4 _@1:1-1:2 : int@1:1-1:4) (field@1:6-1:9 _@1:6-1:7 : f32@1:6-1:9))"},
                  {"x := 1)", "(fields@1:1-1:7 (field@1:1-1:7 x@1:1-1:2 : nil = 1@1:6-1:7))", 1},
                  {"a, b: int)", "(fields@1:1-1:10 (field@1:1-1:10 a@1:1-1:2 b@1:4-1:5 : int@1:7-1:10))", 2},
                  {"t: typeid)", "(fields@1:1-1:10 (field@1:1-1:10 t@1:1-1:2 : typeid@1:4-1:10))", 1},
                  {"$T: typeid/int)",
                   "(fields@1:1-1:15 (field@1:1-1:15 ($@1:1-1:3 T@1:2-1:3) : (typeid/@1:5-1:15 int@1:12-1:15)))", 1},
                  {"a: ..int)", "(fields@1:1-1:9 (field@1:1-1:9 a@1:1-1:2 : (..@1:4-1:9 int@1:6-1:9)))", 1},
              },
              Token_Kind::Close_Paren, true);
    // A struct field whose default value is dropped ends at its last name.
    run_cases(Struct_List_Flags,
              {
                  {"a, b := 1}", "(fields@1:1-1:10 (field@1:1-1:5 a@1:1-1:2 b@1:4-1:5 : nil))", 2,
                   {{1, 10, "default parameters are only allowed for procedures"}}, "}"},
              },
              Token_Kind::Close_Brace, true);
}

TEST_F(Field_List_Test, NamesThatAreNotIdentifiers) {
    run_cases(Param_List_Flags,
              {
                  // Replaced by an empty name spanning the entry.
                  {"a.b: int)", "(fields@1:1-1:9 (field@1:1-1:9 @1:1-1:4 : int@1:6-1:9))", 1,
                   {{1, 1, "expected an identifier"}}},
                  {"a, ^b: int)", "(fields@1:1-1:11 (field@1:1-1:11 a@1:1-1:2 @1:4-1:6 : int@1:8-1:11))", 2,
                   {{1, 4, "expected an identifier"}}},
                  {": int)", "(fields@1:1-1:6 (field@1:3-1:6 : int@1:3-1:6))", 0, {{1, 1, "empty field declaration"}}},
              },
              Token_Kind::Close_Paren, true);
    run_cases(Poly_Param_List_Flags,
              {
                  {"$T/int: typeid)", "(fields (field ($ T int) : typeid))", 1,
                   {{1, 1, "expected a polymorphic identifier without an specialization"}}},
              });
    run_cases(Struct_List_Flags,
              {
                  {"$T: int}", "(fields (field ($ T) : int))", 1, {{1, 1, "expected a non-polymorphic identifier"}}, "}"},
                  // A later entry's names are identifiers only: the '$' stands for a name,
                  // the 'T' for the colon, and the ':' ends the list.
                  {"a: int, $T: int}", "(fields (field a : int) (field _ : Bad))", 2,
                   {{1, 9, "expected 'identifier', got '$'"},
                    {1, 10, "expected ':' after field list, got 'identifier'"},
                    {1, 11, "expected a type"}},
                   ":"},
              },
              Token_Kind::Close_Brace);
}

TEST_F(Field_List_Test, PolymorphicNamesOfLaterEntries) {
    // Names after the first entry come from an identifier list: '$' names
    // there have no dollar position and end at their identifier.
    const Field_Outcome out = parse("a: int, $T, $U: typeid)", Param_List_Flags, Token_Kind::Close_Paren, true);
    EXPECT_EQ(out.tree,
              "(fields@1:1-1:23 (field@1:1-1:7 a@1:1-1:2 : int@1:4-1:7) "
              "(field@1:9-1:23 ($@1:9-1:11 T@1:10-1:11) ($@1:13-1:15 U@1:14-1:15) : typeid@1:17-1:23))");
    EXPECT_EQ(out.name_count, 3);
    const auto* poly = vesk_ast::as<vesk_ast::Poly_Type>(out.list->list[1]->names[0]);
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->dollar, vesk_tokenizer::Pos{});

    run_cases(Param_List_Flags, {
                                    {"a: int, $_: typeid)", "(fields (field a : int) (field ($ _) : typeid))", 2,
                                     {{1, 10, "invalid polymorphic type definition with a blank identifier"}}},
                                    {"a: int, $T, U: typeid)", "(fields (field a : int) (field ($ T) U : typeid))", 3,
                                     {{1, 13, "mixture of polymorphic and non-polymorphic identifiers"}}},
                                });
}

TEST_F(Field_List_Test, TypeidSpecialization) {
    run_cases(Param_List_Flags,
              {
                  {"T: typeid/int)", "(fields (field T : (typeid/ int)))", 1,
                   {{1, 4, "specialization of typeid is not allowed without polymorphic names"}}},
                  {"$T, $U: typeid/int)", "(fields (field ($ T) ($ U) : (typeid/ int)))", 2},
              });
    // Outside a parameter list the check does not apply.
    run_cases(Poly_Param_List_Flags, {{"T: typeid/int)", "(fields (field T : (typeid/ int)))", 1}});
    // Without `Typeid_Token`, "typeid" is an ordinary type operand.
    run_cases(Struct_List_Flags, {{"t: typeid}", "(fields (field t : typeid))", 1, {}, "}"}}, Token_Kind::Close_Brace);
}

TEST_F(Field_List_Test, Variadics) {
    run_cases(Param_List_Flags,
              {
                  {"..int)", "(fields (field _ : (.. int)))"},
                  {"args: ..int)", "(fields (field args : (.. int)))", 1},
                  {"a: int, args: ..any)", "(fields (field a : int) (field args : (.. any)))", 2},
                  {"a, b: ..int)", "(fields (field a b : (.. int)))", 2,
                   {{1, 7, "variadic parameters can only have one field name"}}},
                  {"a: ..int, b: int)", "(fields (field a : (.. int)) (field b : int))", 2,
                   {{1, 17, "extra parameter after ellipsis without a default value"}}},
                  {"a: ..int, b := 1)", "(fields (field a : (.. int)) (field b : nil = 1))", 2},
                  {"a: ..int, b: ..int)", "(fields (field a : (.. int)) (field b : (.. int)))", 2,
                   {{1, 14, "extra variadic parameter after ellipsis"}}},
                  {"..int, f32)", "(fields (field _ : (.. int)) (field _ : f32))", 0,
                   {{1, 8, "extra parameter after ellipsis"}}},
                  {"..int, ..f32)", "(fields (field _ : (.. int)) (field _ : (.. f32)))", 0,
                   {{1, 8, "extra variadic parameter after ellipsis"}}},
                  {"..)", "(fields (field _ : (.. Bad)))", 0, {{1, 1, "variadic field missing type after '..'"}}},
              });
    // The variadic Bad_Expr covers the "..".
    run_cases(Param_List_Flags, {{"a: ..)", "(fields@1:1-1:6 (field@1:1-1:6 a@1:1-1:2 : (..@1:4-1:6 Bad@1:4-1:6)))", 1,
                                  {{1, 4, "variadic field missing type after '..'"}}}},
              Token_Kind::Close_Paren, true);
    // Where ".." is not allowed it starts no type.
    run_cases(Struct_List_Flags, {{"..int}", "(fields (field _ : Bad))", 0, {{1, 1, "expected a type"}}, ".."}},
              Token_Kind::Close_Brace);
}

TEST_F(Field_List_Test, DefaultValues) {
    run_cases(Param_List_Flags,
              {
                  {"a, b := 1)", "(fields (field a b : nil = 1))", 2,
                   {{1, 10, "default parameters can only be applied to single values"}}},
                  {"a: int = 1, b := \"s\")", "(fields (field a : int = 1) (field b : nil = \"s\"))", 2},
              });
    run_cases(Struct_List_Flags,
              {
                  {"a: int = 1}", "(fields (field a : int))", 1,
                   {{1, 11, "default parameters are only allowed for procedures"}}, "}"},
                  // Dropped before the check for several names, so only the first message.
                  {"a, b := 1}", "(fields (field a b : nil))", 2,
                   {{1, 10, "default parameters are only allowed for procedures"}}, "}"},
              },
              Token_Kind::Close_Brace);
}

TEST_F(Field_List_Test, Tags) {
    run_cases(Struct_List_Flags,
              {
                  {"a: int \"json\", b: f32 `raw`}", "(fields (field a : int \"json\") (field b : f32 `raw`))", 2, {}, "}"},
              },
              Token_Kind::Close_Brace);
    // Reported outside structs, and stored all the same.
    run_cases(Param_List_Flags, {{"a: int \"json\")", "(fields (field a : int \"json\"))", 1,
                                  {{1, 8, "Field tags are only allowed within structures"}}}});
    // A string after a default value is no tag: the entry ends before it.
    run_cases(Param_List_Flags,
              {{"b: int, a := 1 \"s\")", "(fields (field b : int) (field a : nil = 1))", 2, {}, "string"}});
}

TEST_F(Field_List_Test, Separators) {
    run_cases(Param_List_Flags,
              {
                  {"a: int; b: int)", "(fields (field a : int) (field b : int))", 2,
                   {{1, 7, "expected a comma, got a semicolon"}}},
                  {"a: int\nb: int)", "(fields (field a : int) (field b : int))", 2},
                  // No separator after a later entry ends the list at the stray token.
                  {"a: int, b: int c: int)", "(fields (field a : int) (field b : int))", 2, {}, "identifier"},
                  // After the first entry a missing separator goes unreported and
                  // the next entry is read all the same.
                  {"a: int b: int)", "(fields (field a : int) (field b : int))", 2},
              });
    run_cases(Struct_List_Flags,
              {
                  {"a: int\nb: int\n}", "(fields (field a : int) (field b : int))", 2, {}, "}"},
              },
              Token_Kind::Close_Brace);
    // A later entry without its ':' is reported and the token in its place consumed.
    run_cases(Param_List_Flags,
              {{"a: int, b int)", "(fields (field a : int) (field b : Bad))", 2,
                {{1, 11, "expected ':' after field list, got 'identifier'"}, {1, 14, "expected a type"}}}});
}

TEST_F(Field_List_Test, DocsAndComments) {
    const char* src =
        "// a's docs\n"
        "a: int, // about a\n"
        "\n"
        "// b's docs\n"
        "b, c: f32,\n"
        "}";
    const Field_Outcome out = parse(src, Struct_List_Flags, Token_Kind::Close_Brace);
    EXPECT_TRUE(out.diags.empty());
    ASSERT_EQ(out.list->list.len, 2);
    const vesk_ast::Field* a = out.list->list[0];
    const vesk_ast::Field* b = out.list->list[1];
    ASSERT_NE(a->docs, nullptr);
    EXPECT_EQ(a->docs->list[0].text, "// a's docs");
    ASSERT_NE(a->comment, nullptr);
    EXPECT_EQ(a->comment->list[0].text, "// about a");
    ASSERT_NE(b->docs, nullptr);
    EXPECT_EQ(b->docs->list[0].text, "// b's docs");
    EXPECT_EQ(b->comment, nullptr);

    // Unnamed entries share the docs of the list's start and the comment current after the run.
    const Field_Outcome unnamed = parse("// docs\nint, f32, // after\n\n)", Param_List_Flags);
    ASSERT_EQ(unnamed.list->list.len, 2);
    for (const vesk_ast::Field* f : unnamed.list->list) {
        ASSERT_NE(f->docs, nullptr);
        EXPECT_EQ(f->docs->list[0].text, "// docs");
        ASSERT_NE(f->comment, nullptr);
        EXPECT_EQ(f->comment->list[0].text, "// after");
    }
}

TEST_F(Field_List_Test, NewFieldSpansWhatItHas) {
    Parse_State p = recording_parser();
    start(p, make_file("a b c"));
    vesk_ast::Expr* a = vesk_ast::expr_of(parse_ident(p));
    vesk_ast::Expr* b = vesk_ast::expr_of(parse_ident(p));
    vesk_ast::Expr* c = vesk_ast::expr_of(parse_ident(p));
    vesk_ast::Expr* names_storage[] = {a, b};
    const runtime::Slice<vesk_ast::Expr*> names{names_storage, 2};

    struct Span_Case {
        runtime::Slice<vesk_ast::Expr*> names;
        vesk_ast::Expr* type;
        vesk_ast::Expr* value;
        int64_t from, to;  // columns; 0 for a zero position
    };
    const Span_Case cases[] = {
        {names, c, nullptr, 1, 6},  {names, nullptr, c, 1, 6}, {names, nullptr, nullptr, 1, 4},
        {{}, b, c, 3, 6},           {{}, b, nullptr, 3, 4},    {{}, nullptr, c, 5, 6},
        {{}, nullptr, nullptr, 0, 0},
    };
    for (const Span_Case& s : cases) {
        const vesk_ast::Field* f = new_ast_field(s.names, s.type, s.value);
        EXPECT_EQ(f->node.pos.column, s.from);
        EXPECT_EQ(f->node.end.column, s.to);
        EXPECT_EQ(f->names.len, s.names.len);
        EXPECT_EQ(f->type, s.type);
        EXPECT_EQ(f->default_value, s.value);
        EXPECT_EQ(f->docs, nullptr);
        EXPECT_EQ(f->flags, Field_Flags{});
        EXPECT_EQ(f->tag.kind, Token_Kind::Invalid);
        EXPECT_EQ(f->node.derived.tag, vesk_ast::Any_Node_Tag::Field);
    }
}

}  // namespace
}  // namespace vesk_parser::test
