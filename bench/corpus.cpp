#include "bench/corpus.h"

#include <fmt/format.h>

#include <array>
#include <string_view>

namespace vesk_bench {
namespace {


constexpr std::array<std::string_view, 24> NOUNS = {
    "buffer", "count", "index", "node", "value", "result", "entry", "token", "offset", "length", "cursor", "name",
    "item", "scope", "frame", "width", "height", "stride", "parent", "child", "state", "data", "flags", "total"};
constexpr std::array<std::string_view, 12> VERBS = {"make", "parse", "init", "read", "write", "find",
                                                    "update", "hash", "scan", "emit", "check", "merge"};
constexpr std::array<std::string_view, 14> TYPES = {"int", "i32", "u8", "u64", "f32", "f64", "bool", "string",
                                                    "rune", "uintptr", "rawptr", "^Node", "[]u8", "[dynamic]int"};
constexpr std::array<std::string_view, 18> NUMBERS = {
    "0", "1", "42", "1_000_000", "0x7fff_ffff", "0b1010_0101", "0o755", "0d99", "0z1ab", "3.14159", "1e-9",
    "2.5e+10", "6.02e23", "0h3C00", "0h4049_0FDB", "1.5i", "2j", ".5"};
constexpr std::array<std::string_view, 10> STRINGS = {
    R"("hello, world")", R"("line\n\ttabbed")", R"("quote \"inside\" here")", R"("\x41\u00e9\U0001F600")",
    R"("C:\\path\\to\\file.vesk")", R"("")", "\"caf\xC3\xA9 na\xC3\xAFve\"", R"("%d items at %v\n")",
    "`raw string with \\ and \"quotes\"`", "`multi\nline raw\nstring`"};
constexpr std::array<std::string_view, 8> RUNES = {"'a'", "'\\n'", "'\\''", "'\\x7f'", "'\\u00e9'",
                                                   "'\xC3\xA9'", "'\\\\'", "'0'"};
constexpr std::array<std::string_view, 12> BINARY_OPS = {"+", "-", "*", "/", "%", "%%", "&", "|", "~", "&~", "<<", ">>"};
constexpr std::array<std::string_view, 6> COMPARISONS = {"==", "!=", "<", ">", "<=", ">="};
constexpr std::array<std::string_view, 14> ASSIGN_OPS = {"=", "+=", "-=", "*=", "/=", "%=", "%%=",
                                                         "&=", "|=", "~=", "&~=", "<<=", ">>=", "&&="};

struct Writer {
    std::string& out;
    Rng& rng;
    int indent = 0;

    void line(std::string_view text) {
        out.append(static_cast<size_t>(indent), '\t');
        out += text;
        out += '\n';
    }
    std::string ident() {
        std::string s(rng.pick(NOUNS));
        if (rng.chance(30)) s += fmt::format("_{}", rng.below(100));
        return s;
    }
    std::string operand() {
        switch (rng.below(6)) {
        case 0: return std::string(rng.pick(NUMBERS));
        case 1: return fmt::format("{}.{}", ident(), rng.pick(NOUNS));
        case 2: return fmt::format("{}[{}]", ident(), rng.below(16));
        case 3: return fmt::format("{}({})", rng.pick(VERBS), ident());
        default: return ident();
        }
    }
    std::string expr() {
        std::string e = operand();
        for (uint32_t n = rng.below(3); n > 0; n--) e += fmt::format(" {} {}", rng.pick(BINARY_OPS), operand());
        return e;
    }
    std::string condition() {
        std::string c = fmt::format("{} {} {}", operand(), rng.pick(COMPARISONS), operand());
        if (rng.chance(30)) c += fmt::format(" {} {}", rng.chance(50) ? "&&" : "||", ident());
        return c;
    }

    void comment() {
        switch (rng.below(4)) {
        case 0: line(fmt::format("// {} the {} before the {} is {}.", rng.pick(VERBS), rng.pick(NOUNS), rng.pick(NOUNS), rng.pick(VERBS))); break;
        case 1: line(fmt::format("/* {}: {} /* nested {} */ done */", rng.pick(NOUNS), rng.pick(VERBS), rng.pick(NOUNS))); break;
        case 2:
            line("/*");
            line(fmt::format("\tReturns the {} of the {}, or {} when it is not found.", rng.pick(NOUNS), rng.pick(NOUNS), rng.pick(NUMBERS)));
            line("\tNon-ASCII in comments: na\xC3\xAFve caf\xC3\xA9 \xE2\x80\x94 \xCE\xBB");
            line("*/");
            break;
        default: line(fmt::format("// TODO({}): {} {}", rng.pick(NOUNS), rng.pick(VERBS), rng.pick(NOUNS))); break;
        }
    }

    void statement(int depth) {
        const uint32_t kind = depth > 2 ? rng.below(6) : rng.below(14);
        switch (kind) {
        case 0:
            if (rng.chance(25)) {
                line(fmt::format("{} := {} // {} {}", ident(), expr(), rng.pick(VERBS), rng.pick(NOUNS)));
            } else {
                line(fmt::format("{} := {}", ident(), expr()));
            }
            break;
        case 1: line(fmt::format("{} {} {}", ident(), rng.pick(ASSIGN_OPS), expr())); break;
        case 2: line(fmt::format("{}: {} = {}", ident(), rng.pick(TYPES), rng.pick(NUMBERS))); break;
        case 3: line(fmt::format("{}({}, {}, {})", rng.pick(VERBS), ident(), rng.pick(STRINGS), rng.pick(RUNES))); break;
        case 4: line(fmt::format("{} += 1", ident())); break;
        case 5: line(fmt::format("{} := {}({}) or_return", ident(), rng.pick(VERBS), ident())); break;
        case 6:
            line(fmt::format("if {} {{", condition()));
            block(depth);
            if (rng.chance(50)) {
                line("} else {");
                block(depth);
            }
            line("}");
            break;
        case 7:
            line(fmt::format("for {}, i in {} {{", ident(), ident()));
            block(depth);
            line("}");
            break;
        case 8:
            line(fmt::format("for i := 0; i < {}; i += 1 {{", rng.pick(NUMBERS)));
            block(depth);
            line("}");
            break;
        case 9:
            line(fmt::format("switch {} {{", ident()));
            line(fmt::format("case {}, {}:", rng.pick(NUMBERS), rng.pick(RUNES)));
            block(depth);
            line("case 10..<20:");
            indent++;
            line("fallthrough");
            indent--;
            line("case:");
            indent++;
            line("break");
            indent--;
            line("}");
            break;
        case 10: line(fmt::format("defer free({})", ident())); break;
        case 11: comment(); break;
        case 12:
            line(fmt::format("when {} == .{} {{", rng.pick(NOUNS), rng.pick(NOUNS)));
            block(depth);
            line("}");
            break;
        default: line(fmt::format("{} := cast({}){} + auto_cast {}", ident(), rng.pick(TYPES), operand(), operand())); break;
        }
    }

    void block(int depth) {
        indent++;
        for (uint32_t n = 1 + rng.below(4); n > 0; n--) statement(depth + 1);
        indent--;
    }

    // A doc comment of one to three lines, as most declarations carry.
    void doc_comment(std::string_view name) {
        line(fmt::format("// {} {}s the {} of a {} and returns its {}.", name, rng.pick(VERBS), rng.pick(NOUNS),
                         rng.pick(NOUNS), rng.pick(NOUNS)));
        for (uint32_t n = rng.below(3); n > 0; n--) {
            line(fmt::format("// The {} must be {} before the {} is {}; see {}_{}.", rng.pick(NOUNS), rng.pick(VERBS),
                             rng.pick(NOUNS), rng.pick(VERBS), rng.pick(VERBS), rng.pick(NOUNS)));
        }
    }

    void procedure() {
        const std::string name = fmt::format("{}_{}", rng.pick(VERBS), rng.pick(NOUNS));
        if (rng.chance(75)) {
            doc_comment(name);
        } else if (rng.chance(50)) {
            comment();
        }
        if (rng.chance(20)) line("@(private)");
        line(fmt::format("{} :: proc({}: ^{}, {}: {} = {}) -> ({}: {}, ok: bool) {{", name, ident(), "State",
                         ident(), rng.pick(TYPES), rng.pick(NUMBERS), rng.pick(NOUNS), rng.pick(TYPES)));
        indent++;
        for (uint32_t n = 3 + rng.below(8); n > 0; n--) statement(1);
        line(fmt::format("return {}, true", expr()));
        indent--;
        line("}");
        line("");
    }

    void type_declaration() {
        const std::string name = fmt::format("{}_{}", rng.pick(NOUNS), rng.below(1000));
        if (rng.chance(60)) doc_comment(name);
        switch (rng.below(5)) {
        case 0:
            line(fmt::format("{} :: struct #packed {{", name));
            indent++;
            for (uint32_t n = 2 + rng.below(6); n > 0; n--) {
                line(fmt::format("{}: {}, // {}", ident(), rng.pick(TYPES), rng.pick(VERBS)));
            }
            line("using base: Base,");
            line("next: ^Node `json:\"next\"`,");
            indent--;
            line("}");
            break;
        case 1:
            line(fmt::format("{} :: union #no_nil {{ int, f64, string, ^{} }}", name, rng.pick(NOUNS)));
            break;
        case 2:
            line(fmt::format("{} :: enum u8 {{", name));
            indent++;
            for (uint32_t n = 2 + rng.below(6); n > 0; n--) line(fmt::format("{} = {},", ident(), rng.below(256)));
            indent--;
            line("}");
            line(fmt::format("{}_Set :: distinct bit_set[{}; u32]", name, name));
            break;
        case 3:
            line(fmt::format("{} :: bit_field u32 {{", name));
            indent++;
            line(fmt::format("{}: u8 | 4, // low bits", ident()));
            line(fmt::format("{}: bool | 1,", ident()));
            line(fmt::format("{}: u32 | 27,", ident()));
            indent--;
            line("}");
            break;
        default:
            line(fmt::format("{} :: map[string][dynamic]{}", name, rng.pick(TYPES)));
            line(fmt::format("{}_Matrix :: matrix[4, 4]f32", name));
            break;
        }
        line("");
    }

    // One procedure that holds every operator, keyword and literal form, so
    // the corpus covers every token kind.
    void kitchen_sink() {
        line("every_token :: proc \"contextless\" ($T: typeid, x: ..int) -> (r: T) where size_of(T) > 0 #no_bounds_check {");
        indent++;
        line("a, b := 1, 2; c: f64 = ---");
        line("a += 1; a -= 1; a *= 2; a /= 2; a %= 3; a %%= 3; a &= 1; a |= 2; a ~= 3; a &~= 4; a <<= 1; a >>= 1");
        line("ok := true; ok &&= a == b; ok ||= a != b");
        line("z := !ok || (a < b && a > b) || a <= b || a >= b");
        line("w := a + b - a * b / 2 % 3 %% 4 & 5 | 6 ~ 7 &~ 8 << 1 >> 1");
        line("p := &a; p^ = 1; q := p^; q -= 1; arr := [?]int{1, 2, 3}; s := arr[0:2]; t := arr[:]");
        line("for i in 0..=9 { if i in bits do continue; if i not_in bits do break }");
        line("for i in 0..<9 { #partial switch e in u { case: } }");
        line("x := v.? or_else 0; y := v.(int) or_break; foo() or_continue; u := transmute(u32)f");
        line("g := #force_inline call(); h := inline proc() {}; k := no_inline proc() {}");
        line("import_loc := #location(); cond := a if ok else b; @(thread_local) tl: int");
        line("asm(i32) -> i32 {\"mov\", \"=r\"}; dyn: [dynamic]int; ctx := context; m := ok ? 1 : 2");
        line("foreign lib { puts :: proc(s: cstring) -> i32 --- }");
        line("res := [2]int{1, 2} -> int; ptr: [^]u8; #assert(true); label: for {}; r = T{}");
        line("`raw` ; '\\U0001F600'; 0b1; 0o7; 0x_f; 1e3k; 0h3C00_0000; \"\\a\\b\\e\\f\\r\\v\\'\\\"\"");
        line("return");
        indent--;
        line("}");
        line("");
    }
};

}  // namespace

std::string generate_corpus(size_t target_bytes, uint32_t seed) {
    std::string out;
    out.reserve(target_bytes + 4096);
    Rng rng{seed == 0 ? 1u : seed};
    Writer w{out, rng};
    w.line("// Generated benchmark corpus.");
    w.line("package bench_corpus");
    w.line("");
    w.line("import \"core:fmt\"");
    w.line("import os \"core:os\"");
    w.line("using import \"core:mem\"");
    w.line("");
    w.kitchen_sink();
    while (out.size() < target_bytes) {
        if (rng.chance(30)) {
            w.type_declaration();
        } else {
            w.procedure();
        }
        if (rng.chance(3)) w.kitchen_sink();
    }
    return out;
}

}  // namespace vesk_bench
