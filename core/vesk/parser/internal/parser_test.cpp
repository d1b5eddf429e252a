// The parse state, the diagnostics and the file driver.

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "core/vesk/parser/internal/diagnostics.h"
#include "core/vesk/parser/internal/parse_file.h"
#include "core/vesk/parser/internal/parser_test_support.h"
#include "core/vesk/parser/internal/state_guards.h"

namespace vesk_parser::test {
namespace {

using vesk_tokenizer::Pos;
using vesk_tokenizer::Token_Kind;

// ---- The state and its guards -------------------------------------------------------

TEST(Default_Parser, IsZeroButOptionsAndHooks) {
    const Parse_State p = default_parser({Parse_Option::Relaxed_Semicolons});
    EXPECT_TRUE(p.parse_options.has(Parse_Option::Relaxed_Semicolons));
    EXPECT_EQ(p.error_hook, &default_error_handler);
    EXPECT_EQ(p.warning_hook, &default_warning_handler);
    EXPECT_EQ(p.current_file, nullptr);
    EXPECT_EQ(p.expression_depth, 0);
    EXPECT_EQ(p.parse_error_count, 0);
    EXPECT_EQ(p.resync_count, 0);
    EXPECT_EQ(p.resync_pos, Pos{});
    EXPECT_EQ(p.scanner.scan_options.bits, 0u);
    EXPECT_FALSE(p.lookahead_active);
    EXPECT_FALSE(default_parser({}).parse_options.has(Parse_Option::Relaxed_Semicolons));
}

// Leaves through three different paths; the field must be back every time.
int64_t depth_seen_inside(Parse_State& p, int path) {
    Field_Guard depth(p.expression_depth, int64_t{-1});
    Field_Guard ranges(p.ranges_allowed, true);
    if (path == 0) return p.expression_depth;
    if (path == 1) throw std::runtime_error("nested parse failed");
    return p.ranges_allowed ? p.expression_depth * 10 : 0;
}

TEST(Field_Guard, RestoresOnEveryPathOut) {
    Parse_State p = default_parser({});
    p.expression_depth = 3;
    EXPECT_EQ(depth_seen_inside(p, 0), -1);
    EXPECT_EQ(p.expression_depth, 3);
    EXPECT_FALSE(p.ranges_allowed);
    EXPECT_THROW(depth_seen_inside(p, 1), std::runtime_error);
    EXPECT_EQ(p.expression_depth, 3);
    EXPECT_FALSE(p.ranges_allowed);
    EXPECT_EQ(depth_seen_inside(p, 2), -10);
    EXPECT_EQ(p.expression_depth, 3);
}

// ---- Diagnostics --------------------------------------------------------------------

// Sends standard error into a pipe for the guard's lifetime.
class Stderr_Capture {
public:
    Stderr_Capture() {
        EXPECT_EQ(pipe(fds_), 0);
        saved_ = dup(2);
        dup2(fds_[1], 2);
        close(fds_[1]);
    }
    ~Stderr_Capture() {
        if (saved_ >= 0) restore();
        close(fds_[0]);
    }
    // Puts standard error back and returns everything written meanwhile.
    std::string finish() {
        restore();
        std::string out;
        char buf[4096];
        ssize_t n;
        while ((n = read(fds_[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
        return out;
    }

private:
    void restore() {
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    int fds_[2] = {-1, -1};
    int saved_ = -1;
};

TEST(Default_Hooks, WriteTheWholeLine) {
    Stderr_Capture capture;
    Parse_State p = default_parser({});
    error(p, Pos{"a.vesk", 20, 3, 9}, "expected ';', got {}", std::string_view("identifier"));
    const int answer = 42;
    default_warning_handler(Pos{"dir/b.vesk", 0, 1, 1}, "unused {}", fmt::make_format_args(answer));
    const std::string long_name(3000, 'x');
    error(p, Pos{long_name, 0, 12, 345}, "{}", "m");
    EXPECT_EQ(capture.finish(), "a.vesk(3:9): expected ';', got identifier\n"
                                "dir/b.vesk(1:1): Warning: unused 42\n" +
                                    long_name + "(12:345): m\n");
}

TEST_F(Parser_Test, ErrorCountsWithAndWithoutHook) {
    Parse_State p = recording_parser();
    vesk_ast::File* file = make_file("");
    p.current_file = file;
    error(p, Pos{"f", 0, 1, 2}, "first {}", 1);
    p.error_hook = nullptr;
    error(p, Pos{"f", 0, 1, 3}, "silent");
    EXPECT_EQ(file->syntax_error_count, 2);
    EXPECT_EQ(p.parse_error_count, 2);
    EXPECT_EQ(recorded(), (std::vector<Diag>{{"f", 1, 2, "first 1"}}));
    EXPECT_EQ(file->syntax_warning_count, 0);
}

TEST(End_Pos, FollowsTheTokenText) {
    using vesk_tokenizer::Token;
    struct Case {
        Token tok;
        Pos end;
    };
    const Case cases[] = {
        {{Token_Kind::Ident, "abc", {"f", 4, 2, 5}}, {"f", 7, 2, 8}},
        {{Token_Kind::Comment, "// x", {"f", 0, 1, 1}}, {"f", 4, 1, 5}},
        {{Token_Kind::Comment, "/* a\nbc */", {"f", 2, 1, 3}}, {"f", 12, 2, 6}},
        {{Token_Kind::Comment, "/* a */", {"f", 2, 1, 3}}, {"f", 9, 1, 10}},
        // A string spanning lines is no comment: the column simply grows.
        {{Token_Kind::String, "`a\nb`", {"f", 0, 1, 1}}, {"f", 5, 1, 6}},
        {{Token_Kind::Semicolon, "\n", {"f", 3, 1, 4}}, {"f", 4, 1, 5}},
        {{Token_Kind::EOF_, "", {"f", 9, 3, 2}}, {"f", 9, 3, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(end_pos(c.tok), c.end) << c.tok.text;
}

TEST(Reserved_Names, AreExactlyBuiltinAndIntrinsics) {
    EXPECT_TRUE(is_package_name_reserved("builtin"));
    EXPECT_TRUE(is_package_name_reserved("intrinsics"));
    EXPECT_FALSE(is_package_name_reserved("runtime"));
    EXPECT_FALSE(is_package_name_reserved("Builtin"));
    EXPECT_FALSE(is_package_name_reserved("builtins"));
    EXPECT_FALSE(is_package_name_reserved(""));
}

// ---- The file driver ------------------------------------------------------------------

struct Clause_Case {
    const char* name;
    std::string src;
    bool ok;
    bool has_decl;
    const char* pkg_name;
    std::vector<Short_Diag> diags;
};

TEST_F(Parser_Test, PackageClause) {
    const Clause_Case cases[] = {
        {"plain", "package foo\n", true, true, "foo", {}},
        {"no final newline", "package foo", true, true, "foo", {}},
        {"explicit semicolon", "package foo;", true, true, "foo", {}},
        {"comments only after", "package foo\n// a\n/* b */\n", true, true, "foo", {}},
        {"blank name", "package _\n", false, true, "_", {{1, 9, "invalid package name '_'"}}},
        {"builtin", "package builtin", false, true, "builtin", {{1, 9, "use of reserved package name 'builtin'"}}},
        {"intrinsics", "\n\n  package intrinsics", false, true, "intrinsics",
         {{3, 11, "use of reserved package name 'intrinsics'"}}},
        {"runtime without package", "package runtime", true, true, "runtime", {}},
        {"declaration first", "x := 1\n", false, false, "", {{1, 1, "expected 'package', got 'identifier'"}}},
        {"integer name", "package 123\n", false, true, "123",
         {{1, 9, "expected 'identifier' after package, got 'integer'"}}},
        {"name missing", "package\n", false, true, "", {{2, 1, "expected 'identifier' after package, got 'EOF'"}}},
        {"statement after clause", "package foo\n]\n", true, true, "foo", {{2, 1, "expected a statement, got ]"}}},
    };
    for (const Clause_Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorded().clear();
        Parse_State p = recording_parser();
        vesk_ast::File* file = make_file(c.src);
        EXPECT_EQ(parse_file(p, file), c.ok);
        EXPECT_EQ(file->pkg_decl != nullptr, c.has_decl);
        EXPECT_EQ(file->pkg_name, c.pkg_name);
        EXPECT_EQ(short_diags(), c.diags);
        EXPECT_EQ(file->syntax_error_count, static_cast<int64_t>(c.diags.size()));
        EXPECT_EQ(p.parse_error_count, static_cast<int64_t>(c.diags.size()));
        // Declarations are parsed only after a clean clause.
        EXPECT_EQ(file->decls.allocator.procedure != nullptr, c.ok);
    }
}

TEST_F(Parser_Test, ReservedRuntimeNameDependsOnThePackageKind) {
    for (auto kind : {vesk_ast::Package_Kind::Normal, vesk_ast::Package_Kind::Init, vesk_ast::Package_Kind::Runtime}) {
        recorded().clear();
        Parse_State p = recording_parser();
        auto* pkg = vesk_ast::new_from_positions<vesk_ast::Package>({}, {});
        pkg->kind = kind;
        vesk_ast::File* file = make_file("package runtime\n");
        file->pkg = pkg;
        const bool allowed = kind == vesk_ast::Package_Kind::Runtime;
        EXPECT_EQ(parse_file(p, file), allowed);
        EXPECT_EQ(recorded().empty(), allowed);
        if (!allowed) {
            EXPECT_EQ(short_diags(), (std::vector<Short_Diag>{{1, 9, "use of reserved package name 'runtime'"}}));
        }
    }
}

TEST_F(Parser_Test, NothingToParse) {
    // Empty text, a lone byte order mark, and text that starts with NUL.
    for (std::string_view src : {std::string_view(""), std::string_view("\xEF\xBB\xBF"),
                                 std::string_view("\0package foo\n", 13)}) {
        recorded().clear();
        Parse_State p = recording_parser();
        vesk_ast::File* file = make_file(src);
        EXPECT_TRUE(parse_file(p, file));
        EXPECT_EQ(file->pkg_decl, nullptr);
        EXPECT_EQ(file->docs, nullptr);
        EXPECT_TRUE(file->pkg_name.empty());
        EXPECT_EQ(file->decls.data, nullptr);
        EXPECT_EQ(file->syntax_error_count, 0);
        // Only the NUL is reported, by the scanner, and it is not a syntax error.
        EXPECT_EQ(recorded().empty(), src.empty() || src[0] != '\0');
    }
}

TEST_F(Parser_Test, PackageDeclarationSpansTheNameAndTakesItsComments) {
    Parse_State p = recording_parser();
    vesk_ast::File* file = make_file("// Doc line one.\n// Doc line two.\n\npackage  demo /* trailing\n */\n");
    ASSERT_TRUE(parse_file(p, file));
    const vesk_ast::Package_Decl* decl = file->pkg_decl;
    ASSERT_NE(decl, nullptr);
    const vesk_ast::Node* head = vesk_ast::base_node(decl);
    EXPECT_EQ(head->pos, (Pos{"test.vesk", 44, 4, 10}));
    EXPECT_EQ(head->end, (Pos{"test.vesk", 48, 4, 14}));
    EXPECT_EQ(decl->name, "demo");
    EXPECT_EQ(decl->token.kind, Token_Kind::Package);
    EXPECT_EQ(decl->token.pos, (Pos{"test.vesk", 35, 4, 1}));
    EXPECT_EQ(file->pkg_token.kind, Token_Kind::Package);

    ASSERT_NE(decl->docs, nullptr);
    EXPECT_EQ(decl->docs, file->docs);
    ASSERT_EQ(decl->docs->list.len, 2);
    EXPECT_EQ(decl->docs->list[1].text, "// Doc line two.");

    ASSERT_NE(decl->comment, nullptr);
    ASSERT_EQ(decl->comment->list.len, 1);
    EXPECT_EQ(decl->comment->list[0].text, "/* trailing\n */");

    ASSERT_EQ(file->comments.len, 2);
    EXPECT_EQ(file->comments[0], file->docs);
    EXPECT_EQ(file->comments[1], decl->comment);
    EXPECT_TRUE(recorded().empty());
}

TEST_F(Parser_Test, LexicalErrorsDoNotCountOnTheFile) {
    Parse_State p = recording_parser();
    vesk_ast::File* file = make_file("package foo // bad byte \x80 in a comment\n");
    EXPECT_TRUE(parse_file(p, file));
    EXPECT_EQ(short_diags(), (std::vector<Short_Diag>{{1, 25, "illegal UTF-8 encoding"}}));
    EXPECT_EQ(file->syntax_error_count, 0);
    EXPECT_EQ(p.scanner.scan_error_count, 1);
}

TEST_F(Parser_Test, NilHookSilencesParserAndScannerAlike) {
    // One syntax error (the name) and one lexical error (the control character).
    const std::string_view src = "package 1 \x01\n";
    for (bool silenced : {false, true}) {
        SCOPED_TRACE(silenced);
        Stderr_Capture capture;
        Parse_State p = default_parser({Parse_Option::Relaxed_Semicolons});
        if (silenced) p.error_hook = nullptr;
        vesk_ast::File* file = make_file(src, "t.vesk");
        EXPECT_FALSE(parse_file(p, file));
        EXPECT_EQ(capture.finish(), silenced ? "" : "t.vesk(1:9): expected 'identifier' after package, got 'integer'\n"
                                                    "t.vesk(1:11): illegal character '\x01': 1\n");
        EXPECT_EQ(file->syntax_error_count, 1);
        EXPECT_EQ(p.parse_error_count, 1);
        EXPECT_EQ(p.scanner.scan_error_count, 1);
    }
}

TEST_F(Parser_Test, ErrorsCountedBeforeTheCallCountToo) {
    Parse_State p = recording_parser();
    vesk_ast::File* file = make_file("package foo\n");
    file->syntax_error_count = 1;
    EXPECT_FALSE(parse_file(p, file));
    EXPECT_NE(file->pkg_decl, nullptr);
    EXPECT_TRUE(recorded().empty());
}

TEST_F(Parser_Test, ErrorsInDeclarationsKeepTheResult) {
    Parse_State p = recording_parser();
    vesk_ast::File* file = make_file("package foo\n] ;)\n");
    EXPECT_TRUE(parse_file(p, file));
    EXPECT_EQ(short_diags(), (std::vector<Short_Diag>{{2, 1, "expected a statement, got ]"},
                                                      {2, 4, "expected a statement, got )"}}));
    ASSERT_EQ(file->decls.len, 2);
    const vesk_ast::Node* bad = vesk_ast::base_node(file->decls[0]);
    EXPECT_NE(vesk_ast::as<vesk_ast::Bad_Stmt>(bad), nullptr);
    EXPECT_EQ(bad->pos, (Pos{"test.vesk", 12, 2, 1}));
    EXPECT_EQ(bad->end, (Pos{"test.vesk", 13, 2, 2}));
}

TEST_F(Parser_Test, TopLevelStatementsKeptOrDropped) {
    Parse_State p = recording_parser();
    vesk_ast::File* file = make_file("package foo\n");
    ASSERT_TRUE(parse_file(p, file));
    const Pos at{"test.vesk", 12, 2, 1};

    keep_top_level_stmt(p, file, nullptr);
    keep_top_level_stmt(p, file, vesk_ast::stmt_of(vesk_ast::new_from_positions<vesk_ast::Empty_Stmt>(at, at)));
    EXPECT_EQ(file->decls.len, 0);

    auto* lit_stmt = vesk_ast::new_from_positions<vesk_ast::Expr_Stmt>(at, at);
    lit_stmt->expr = vesk_ast::expr_of(vesk_ast::new_from_positions<vesk_ast::Proc_Lit>(at, at));
    auto* call_stmt = vesk_ast::new_from_positions<vesk_ast::Expr_Stmt>(at, at);
    call_stmt->expr = vesk_ast::expr_of(vesk_ast::new_from_positions<vesk_ast::Call_Expr>(at, at));
    auto* empty_expr_stmt = vesk_ast::new_from_positions<vesk_ast::Expr_Stmt>(at, at);
    keep_top_level_stmt(p, file, vesk_ast::stmt_of(lit_stmt));
    keep_top_level_stmt(p, file, vesk_ast::stmt_of(call_stmt));
    keep_top_level_stmt(p, file, vesk_ast::stmt_of(empty_expr_stmt));

    EXPECT_EQ(file->decls.len, 3);
    EXPECT_EQ(file->decls[0], vesk_ast::stmt_of(lit_stmt));
    EXPECT_EQ(short_diags(), (std::vector<Short_Diag>{{2, 1, "procedure literal evaluated but not used"}}));
    EXPECT_EQ(file->syntax_error_count, 1);
}

TEST_F(Parser_Test, OneStateParsesManyFiles) {
    Parse_State p = recording_parser();
    vesk_ast::File* first = make_file("package a\n) if x {}\n", "a.vesk");
    vesk_ast::File* second = make_file("package b\n", "b.vesk");
    EXPECT_TRUE(parse_file(p, first));
    EXPECT_EQ(first->syntax_error_count, 2);
    const Pos stop = p.resync_pos;
    EXPECT_EQ(stop, (Pos{"a.vesk", 12, 2, 3}));

    p.expression_depth = 5;
    p.ranges_allowed = p.in_operator_allowed = p.inside_foreign_block = p.types_allowed = p.inside_type = true;
    EXPECT_TRUE(parse_file(p, second));
    EXPECT_EQ(second->syntax_error_count, 0);
    EXPECT_EQ(p.current_file, second);
    EXPECT_EQ(p.expression_depth, 0);
    EXPECT_FALSE(p.ranges_allowed || p.in_operator_allowed || p.inside_foreign_block || p.types_allowed ||
                 p.inside_type);
    // Counts and recovery bookkeeping carry over.
    EXPECT_EQ(p.parse_error_count, 2);
    EXPECT_EQ(p.resync_pos, stop);
    EXPECT_TRUE(p.scanner.scan_options.has(vesk_tokenizer::Scan_Option::Auto_Semicolons));
}

}  // namespace
}  // namespace vesk_parser::test
