// Semicolon rules, recovery and identifiers.

#include <functional>
#include <string>
#include <vector>

#include "core/vesk/parser/internal/ident.h"
#include "core/vesk/parser/internal/parser_test_support.h"
#include "core/vesk/parser/internal/recovery.h"

namespace vesk_parser::test {
namespace {

using vesk_tokenizer::Pos;
using vesk_tokenizer::Token;
using vesk_tokenizer::Token_Kind;

template <class T>
T* make() {
    return vesk_ast::new_from_positions<T>(Pos{}, Pos{});
}

template <class T>
vesk_ast::Node* node() {
    return vesk_ast::base_node(make<T>());
}

vesk_ast::Expr* expr_node(vesk_ast::Node* n) {
    // Every expression node begins with its Expr head, whose first member is the Node head.
    return reinterpret_cast<vesk_ast::Expr*>(n);
}

vesk_ast::Node* constant(std::initializer_list<vesk_ast::Node*> values, bool is_mutable = false) {
    auto* decl = make<vesk_ast::Value_Decl>();
    decl->is_mutable = is_mutable;
    decl->values = runtime::make_slice<vesk_ast::Expr*>(static_cast<int64_t>(values.size()),
                                                        runtime::context().allocator).value;
    int64_t i = 0;
    for (vesk_ast::Node* v : values) decl->values[i++] = expr_node(v);
    return vesk_ast::base_node(decl);
}

template <class Wrapper>
vesk_ast::Node* wrap_type(vesk_ast::Node* inner) {
    auto* w = make<Wrapper>();
    w->type = expr_node(inner);
    return vesk_ast::base_node(w);
}

vesk_ast::Node* pointer_to(vesk_ast::Node* inner) {
    auto* ptr = make<vesk_ast::Pointer_Type>();
    ptr->elem = expr_node(inner);
    return vesk_ast::base_node(ptr);
}

vesk_ast::Node* foreign_block(vesk_ast::Node* body) {
    auto* block = make<vesk_ast::Foreign_Block_Decl>();
    block->body = body != nullptr ? vesk_ast::stmt_of(body->derived.get<vesk_ast::Block_Stmt>()) : nullptr;
    return vesk_ast::base_node(block);
}

struct Optional_Case {
    const char* name;
    std::function<vesk_ast::Node*()> build;
    bool at_file_scope;
    bool in_procedure;
};

TEST_F(Parser_Test, SemicolonOptionalForNode) {
    using namespace vesk_ast;
    const Optional_Case cases[] = {
        {"empty", node<Empty_Stmt>, true, true},
        {"block", node<Block_Stmt>, true, true},
        {"if", node<If_Stmt>, true, true},
        {"when", node<When_Stmt>, true, true},
        {"for", node<For_Stmt>, true, true},
        {"range", node<Range_Stmt>, true, true},
        {"inline range", node<Inline_Range_Stmt>, true, true},
        {"switch", node<Switch_Stmt>, true, true},
        {"type switch", node<Type_Switch_Stmt>, true, true},
        {"procedure literal", node<Proc_Lit>, true, true},
        {"package", node<Package_Decl>, true, true},
        {"import", node<Import_Decl>, true, true},
        {"foreign import", node<Foreign_Import_Decl>, true, true},
        {"struct", node<Struct_Type>, true, false},
        {"union", node<Union_Type>, true, false},
        {"enum", node<Enum_Type>, true, false},
        {"bit_set", node<Bit_Set_Type>, true, false},
        {"bit_field", node<Bit_Field_Type>, true, false},
        {"helper over struct", [] { return wrap_type<Helper_Type>(node<Struct_Type>()); }, true, false},
        {"helper over identifier", [] { return wrap_type<Helper_Type>(node<Ident>()); }, false, false},
        {"distinct over procedure", [] { return wrap_type<Distinct_Type>(node<Proc_Lit>()); }, true, true},
        {"distinct over nothing", [] { return node<Distinct_Type>(); }, false, false},
        {"pointer to struct", [] { return pointer_to(node<Struct_Type>()); }, true, false},
        {"pointer to pointer to enum", [] { return pointer_to(pointer_to(node<Enum_Type>())); }, true, false},
        {"pointer to identifier", [] { return pointer_to(node<Ident>()); }, false, false},
        {"foreign block with body", [] { return foreign_block(node<Block_Stmt>()); }, true, true},
        {"foreign block without body", [] { return foreign_block(nullptr); }, false, false},
        {"constant procedure", [] { return constant({node<Ident>(), node<Proc_Lit>()}); }, true, true},
        {"constant, last value not a body", [] { return constant({node<Proc_Lit>(), node<Ident>()}); }, false, false},
        {"constant struct", [] { return constant({node<Struct_Type>()}); }, true, false},
        {"constant without values", [] { return constant({}); }, false, false},
        {"variable of a procedure", [] { return constant({node<Proc_Lit>()}, true); }, false, false},
        {"identifier", node<Ident>, false, false},
        {"expression statement", node<Expr_Stmt>, false, false},
        {"assignment", node<Assign_Stmt>, false, false},
        {"return", node<Return_Stmt>, false, false},
        {"bad statement", node<Bad_Stmt>, false, false},
        {"bad declaration", node<Bad_Decl>, false, false},
    };
    Parse_State strict = recording_parser({});
    Parse_State relaxed = recording_parser();
    auto* proc = make<Proc_Type>();
    for (const Optional_Case& c : cases) {
        SCOPED_TRACE(c.name);
        const vesk_ast::Node* n = c.build();
        strict.enclosing_procedure = nullptr;
        EXPECT_EQ(is_semicolon_optional_for_node(strict, n), c.at_file_scope);
        strict.enclosing_procedure = proc;
        EXPECT_EQ(is_semicolon_optional_for_node(strict, n), c.in_procedure);
        EXPECT_TRUE(is_semicolon_optional_for_node(relaxed, n));
    }
    EXPECT_FALSE(is_semicolon_optional_for_node(strict, nullptr));
    EXPECT_FALSE(is_semicolon_optional_for_node(relaxed, nullptr));
}

struct Semicolon_Case {
    const char* name;
    const char* src;  // the statement's last token is the first token here
    bool relaxed;
    std::function<vesk_ast::Node*()> node;
    bool result;
    const char* current_after;  // text of the current token afterwards
    std::vector<Short_Diag> diags;
};

TEST_F(Parser_Test, ExpectSemicolon) {
    using namespace vesk_ast;
    auto variable = [] { return constant({node<Ident>()}, true); };
    auto procedure_constant = [] { return constant({node<Proc_Lit>()}); };
    auto none = []() -> vesk_ast::Node* { return nullptr; };
    const Semicolon_Case cases[] = {
        {"written ';'", "x; y", false, variable, true, "y", {}},
        {"line break, relaxed", "x\ny", true, variable, true, "y", {}},
        {"line break after a variable", "x\ny", false, variable, true, "y", {{1, 1, "expected ';', got newline"}}},
        {"line break, no node", "x\ny", false, none, true, "y", {{1, 1, "expected ';', got newline"}}},
        {"line break after a procedure constant", "x\ny", false, procedure_constant, true, "y", {}},
        {"end of file", "+", false, none, true, "", {}},
        {"before ')'", "x ) y", false, variable, true, ")", {}},
        {"before '}'", "x } y", false, variable, true, "}", {}},
        {"before else", "x else y", false, variable, true, "else", {}},
        {"before ')' without a node", "x ) y", false, none, false, "\n",
         {{1, 1, "expected ';', got )"}}},
        {"optional after all", "x y", false, procedure_constant, true, "y", {}},
        {"relaxed makes every node optional", "x y", true, variable, true, "y", {}},
        {"missing: skip to the line break", "x y z\nw", false, variable, false, "\n",
         {{1, 1, "expected ';', got identifier"}}},
        {"missing: stop at a keyword", "x y if z\nw", false, variable, false, "if",
         {{1, 1, "expected ';', got identifier"}}},
        {"missing: stop at a written ';'", "x y z; w", true, none, false, ";",
         {{1, 1, "expected ';', got identifier"}}},
    };
    for (const Semicolon_Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorded().clear();
        Parse_State p = c.relaxed ? recording_parser() : recording_parser({});
        vesk_ast::File* file = make_file(c.src);
        start(p, file);
        advance_token(p);  // past the statement's last token
        EXPECT_EQ(expect_semicolon(p, c.node()), c.result);
        EXPECT_EQ(p.current_token.text, c.current_after);
        EXPECT_EQ(short_diags(), c.diags);
        EXPECT_EQ(file->syntax_error_count, static_cast<int64_t>(c.diags.size()));
    }
}

TEST_F(Parser_Test, ExpectSemicolonAlreadyConsumed) {
    // The statement's own parser consumed the semicolon: it is checked, not consumed again.
    for (bool relaxed : {false, true}) {
        recorded().clear();
        Parse_State p = relaxed ? recording_parser() : recording_parser({});
        start(p, make_file("x\ny"));
        advance_token(p);
        advance_token(p);  // past the automatic semicolon
        EXPECT_TRUE(expect_semicolon(p, constant({node<vesk_ast::Ident>()}, true)));
        EXPECT_EQ(p.current_token.text, "y");
        EXPECT_EQ(recorded().size(), relaxed ? 0u : 1u);
    }
}

TEST_F(Parser_Test, RecoveryStopsAtANewKeywordOnceAndThenAtMostTenTimesMore) {
    Parse_State p = recording_parser();
    start(p, make_file("a return b"));
    fix_advance_to_next_stmt(p);
    ASSERT_EQ(p.current_token.kind, Token_Kind::Return);
    const Pos at = p.current_token.pos;
    EXPECT_EQ(p.resync_pos, at);
    EXPECT_EQ(p.resync_count, 0);
    for (int i = 1; i <= 10; i += 1) {
        fix_advance_to_next_stmt(p);
        ASSERT_EQ(p.current_token.pos, at) << "stop " << i;
        EXPECT_EQ(p.resync_count, i);
    }
    // The twelfth time the keyword is skipped; the skip ends at the line's end.
    fix_advance_to_next_stmt(p);
    EXPECT_TRUE(vesk_tokenizer::is_newline(p.current_token));
    EXPECT_EQ(p.resync_count, 10);
    EXPECT_TRUE(recorded().empty());
}

TEST_F(Parser_Test, RecoveryIgnoresKeywordsBeforeTheLastStop) {
    Parse_State p = recording_parser();
    start(p, make_file("a if b for c; d"));
    p.resync_pos = Pos{"test.vesk", 7, 1, 8};  // the `for`, used up
    p.resync_count = 10;
    fix_advance_to_next_stmt(p);
    EXPECT_EQ(p.current_token.kind, Token_Kind::Semicolon);  // `if` and the recorded `for` are passed
    EXPECT_EQ(p.resync_count, 10);

    // Every synchronising keyword stops a skip when it lies beyond the last stop.
    const char* keywords[] = {"#", "import", "foreign", "package", "when", "if", "for", "switch",
                              "break", "continue", "fallthrough", "defer", "return", "using"};
    for (const char* k : keywords) {
        Parse_State q = recording_parser();
        start(q, make_file(std::string("a + ") + k + " x"));
        fix_advance_to_next_stmt(q);
        EXPECT_EQ(q.current_token.text, k);
    }
    // Other keywords do not.
    Parse_State r = recording_parser();
    start(r, make_file("a else proc x"));
    fix_advance_to_next_stmt(r);
    EXPECT_TRUE(vesk_tokenizer::is_newline(r.current_token));
}

TEST(Blank_Ident, Strings) {
    EXPECT_TRUE(is_blank_ident_string("_"));
    EXPECT_FALSE(is_blank_ident_string("__"));
    EXPECT_FALSE(is_blank_ident_string(""));
    EXPECT_FALSE(is_blank_ident_string("_a"));
    EXPECT_TRUE(is_blank_ident_token({Token_Kind::Ident, "_", {}}));
    EXPECT_FALSE(is_blank_ident_token({Token_Kind::String, "_", {}}));
    EXPECT_FALSE(is_blank_ident_token({Token_Kind::Ident, "x", {}}));
}

TEST_F(Parser_Test, BlankIdentNodes) {
    Parse_State p = recording_parser();
    const Pos at{"f", 3, 1, 4};
    vesk_ast::Ident* blank = new_blank_ident(p, at);
    EXPECT_EQ(blank->name, "_");
    EXPECT_EQ(blank->node.expr_base.pos, at);
    EXPECT_EQ(blank->node.expr_base.end, at);
    EXPECT_TRUE(is_blank_ident_node(vesk_ast::base_node(blank)));
    auto* named = make<vesk_ast::Ident>();
    named->name = "x";
    EXPECT_FALSE(is_blank_ident_node(vesk_ast::base_node(named)));
    EXPECT_TRUE(is_blank_ident_node(node<vesk_ast::Basic_Lit>()));
}

TEST_F(Parser_Test, ParseIdent) {
    Parse_State p = recording_parser();
    start(p, make_file("name 42 x"));
    vesk_ast::Ident* good = parse_ident(p);
    EXPECT_EQ(good->name, "name");
    EXPECT_EQ(good->node.expr_base.end, (Pos{"test.vesk", 4, 1, 5}));

    vesk_ast::Ident* bad = parse_ident(p);  // the literal is consumed in its place
    EXPECT_EQ(bad->name, "_");
    EXPECT_EQ(bad->node.expr_base.pos, (Pos{"test.vesk", 5, 1, 6}));
    EXPECT_EQ(bad->node.expr_base.end, (Pos{"test.vesk", 7, 1, 8}));
    EXPECT_EQ(p.current_token.text, "x");
    EXPECT_EQ(short_diags(), (std::vector<Short_Diag>{{1, 6, "expected 'identifier', got 'integer'"}}));
}

std::vector<std::string> describe(runtime::Slice<vesk_ast::Expr*> list) {
    std::vector<std::string> out;
    for (vesk_ast::Expr* e : list) {
        if (auto* id = vesk_ast::as<vesk_ast::Ident>(e)) out.push_back(std::string(id->name));
        if (auto* poly = vesk_ast::as<vesk_ast::Poly_Type>(e)) out.push_back("$" + std::string(poly->type->name));
    }
    return out;
}

TEST_F(Parser_Test, ParseIdentList) {
    Parse_State p = recording_parser();
    start(p, make_file("a, b ,c d"));
    EXPECT_EQ(describe(parse_ident_list(p, false)), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(p.current_token.text, "d");
    EXPECT_TRUE(recorded().empty());

    Parse_State q = recording_parser();
    start(q, make_file("$T, u, $_"));
    runtime::Slice<vesk_ast::Expr*> list = parse_ident_list(q, true);
    EXPECT_EQ(describe(list), (std::vector<std::string>{"$T", "u", "$_"}));
    auto* poly = vesk_ast::as<vesk_ast::Poly_Type>(list[0]);
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->node.expr_base.pos, (Pos{"test.vesk", 0, 1, 1}));
    EXPECT_EQ(poly->node.expr_base.end, (Pos{"test.vesk", 2, 1, 3}));
    EXPECT_EQ(poly->dollar, Pos{});
    EXPECT_EQ(short_diags(),
              (std::vector<Short_Diag>{{1, 9, "invalid polymorphic type definition with a blank identifier"}}));

    // Without polymorphic names a '$' is no identifier.
    recorded().clear();
    Parse_State r = recording_parser();
    start(r, make_file("$T"));
    EXPECT_EQ(describe(parse_ident_list(r, false)), (std::vector<std::string>{"_"}));
    EXPECT_EQ(short_diags(), (std::vector<Short_Diag>{{1, 1, "expected 'identifier', got '$'"}}));
}

}  // namespace
}  // namespace vesk_parser::test
