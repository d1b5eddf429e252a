// The children of every node type, checked against whole parsed files: a
// walk from the file through `for_each_child` reaches every node the parser
// built, each once (apart from method-call receivers), and the fixture fills
// every child field of every node type, so a child missing from the list of
// children shows up as a node the walk never reached.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/runtime/context.h"
#include "core/runtime/temp_arena.h"
#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/children.h"
#include "core/vesk/ast/new_node.h"
#include "core/vesk/parser/internal/parser_test_support.h"
#include "core/vesk/parser/parser.h"

namespace vesk_parser::test {
namespace {

using vesk_ast::Any_Node_Tag;
using vesk_ast::Node;

/// Passes every request on to an arena and keeps the addresses of the nodes
/// the constructors allocate (and do not free again).
struct Node_Recorder {
    runtime::Allocator backing;
    std::set<const void*> nodes;

    runtime::Allocator allocator() { return {&proc, this}; }

    static bool is_node_constructor(const runtime::Source_Code_Location& location) {
        return std::strcmp(location.procedure, "new_from_positions") == 0;
    }

    static runtime::Allocator_Result proc(void* data, runtime::Allocator_Mode mode, int64_t size, int64_t alignment,
                                          void* old, int64_t old_size, runtime::Source_Code_Location location) {
        auto* self = static_cast<Node_Recorder*>(data);
        const runtime::Allocator_Result r =
            self->backing.procedure(self->backing.data, mode, size, alignment, old, old_size, location);
        const bool allocates = mode == runtime::Allocator_Mode::Alloc || mode == runtime::Allocator_Mode::Alloc_Non_Zeroed;
        if (allocates && r.memory != nullptr && is_node_constructor(location)) self->nodes.insert(r.memory);
        if (mode == runtime::Allocator_Mode::Free) self->nodes.erase(old);
        return r;
    }
};

/// How many times a walk from the root reached each node.
std::map<const Node*, int> visits_from(const Node* root) {
    std::map<const Node*, int> visits;
    std::vector<const Node*> stack{root};
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        visits[n] += 1;
        vesk_ast::for_each_child(n, [&stack](const Node* child) { stack.push_back(child); });
    }
    return visits;
}

/// Whether a child field holds anything: a non-nil pointer or a non-empty list.
template <class F>
bool filled(const F& field) {
    if constexpr (std::is_pointer_v<F>) {
        return field != nullptr;
    } else {
        return field.len() > 0;
    }
}
template <class P>
bool filled(const runtime::Slice<P>& list) {
    return list.len > 0;
}
template <class P>
bool filled(const runtime::Dynamic_Array<P>& list) {
    return list.len > 0;
}

/// The names of the node types, by tag.
const char* type_name(Any_Node_Tag tag) {
    switch (tag) {
#define VESK_AST_NODE(tag_number, Name, Head, end_node_form) \
    case Any_Node_Tag::Name: return #Name;
#include "core/vesk/ast/node_kinds.def"
        case Any_Node_Tag::None: break;
    }
    return "?";
}

/// Every child field that holds something somewhere in the tree, as
/// "Type.index" (the field's place among its type's child fields).
std::set<std::string> filled_fields(const std::map<const Node*, int>& visits) {
    std::set<std::string> out;
    for (const auto& [n, count] : visits) {
        switch (n->derived.tag) {
#define VESK_AST_NODE(tag_number, Name, Head, end_node_form)                                              \
    case Any_Node_Tag::Name: {                                                                          \
        int index = 0;                                                                                  \
        vesk_ast::for_each_child_field(*n->derived.get<vesk_ast::Name>(), [&](const auto& field) {      \
            if (filled(field)) out.insert(std::string(#Name ".") + std::to_string(index));              \
            index += 1;                                                                                 \
        });                                                                                             \
        break;                                                                                          \
    }
#include "core/vesk/ast/node_kinds.def"
            case Any_Node_Tag::None: break;
        }
    }
    return out;
}

/// Every child field of every node type, as `filled_fields` names them.
std::set<std::string> all_child_fields() {
    std::set<std::string> out;
#define VESK_AST_NODE(tag_number, Name, Head, end_node_form)                                          \
    {                                                                                               \
        const vesk_ast::Name node{};                                                                \
        int index = 0;                                                                              \
        vesk_ast::for_each_child_field(node, [&](const auto&) {                                     \
            out.insert(std::string(#Name ".") + std::to_string(index));                             \
            index += 1;                                                                             \
        });                                                                                         \
    }
#include "core/vesk/ast/node_kinds.def"
    return out;
}

// One file with every construct, each child field filled at least once.
constexpr const char* EVERY_CONSTRUCT = R"(// The package clause's documentation.
package walk

import "core:fmt"
import alias "core:os"

@(priority_index = 1)
foreign import libc "system:c"

@(default_calling_convention = "c")
foreign libc {
	puts :: proc(s: cstring) -> i32 ---
}

Point :: struct($T: typeid) #align(8) #field_align(4) where T != int {
	x, y: T,
	tagged: int `json:"t"`,
}
Shape :: union($T: typeid) #align(8) where T != int {int, T}
@(private)
Color :: enum u8 {Red, Green = 2}
Flags :: bit_set[Color; u8]
Table :: map[string]int
Grid :: matrix[2, 3]f32
Bits :: bit_field u16 {a: u8 | 3, b: bool | 1}
Cells :: #soa [4]Point(int)
Many :: #soa [dynamic]int
Raw :: #soa ^int
Later :: [^]int
Name :: distinct string
Rel :: #relative(i32) ^int
Helper :: #type proc()
Id :: typeid/int
group :: proc{walk_all, helper}

helper :: proc($K: typeid/[]int, x: $T/[]int, rest: ..int, named := 1) -> (count: int) where T == int {
	return len(x)
}

walk_all :: proc(p: ^Point(int), s: []int, m: Grid, o: Maybe(int)) -> (int, bool) {
	value := cast(int)s[0] + auto_cast m[1, 2]
	parts := s[1:2]
	flag := .Red
	same := -(value)
	chosen := value if same > 0 else 1
	when_chosen := 1 when TARGET_OS == .Linux else 2
	fallback := o.? or_else 3
	asserted := o.(int)
	deref := p^
	field := p.x
	called := p->walk(field)
	lit := #partial [Color]int{.Red = 1}
	ctx := context
	nothing: int = ---
	result := asm(i32) -> i32 {"nop", "=r,r"}(1)
	loc := #caller_location
	outer: for i := 0; i < 10; i += 1 {
		check: if value := i; value > 2 {
			break outer
		} else {
			continue
		}
	}
	labelled: for x, i in s {
		value or_break labelled
	}
	#unroll for a, b in s {
		defer fmt.println(a, b)
	}
	named: switch v := value; v {
	case 1, 2:
		fallthrough
	case:
	}
	kind: switch v in o {
	case int:
	}
	when TARGET_OS == .Linux {
	} else {
	}
	block: {
		using p
	}
	#no_bounds_check {
	}
	x := #force_inline helper(s)
	y := #hint fmt.println(x) or_return
	#hint fmt.println(y)
	return value, true
}
)";

class Tree_Walk : public Parser_Test {};

TEST_F(Tree_Walk, FromTheFileReachesEveryNodeOnce) {
    Node_Recorder recorder{runtime::context().allocator, {}};
    runtime::Context ctx = runtime::context();
    ctx.allocator = recorder.allocator();
    runtime::Context_Guard guard(ctx);

    Parse_State p = recording_parser();
    vesk_ast::File* file = make_file(EVERY_CONSTRUCT);
    ASSERT_TRUE(parse_file(p, file));
    EXPECT_EQ(short_diags(), std::vector<Short_Diag>{});

    const std::map<const Node*, int> visits = visits_from(vesk_ast::base_node(file));

    // A method call's receiver stands twice: once as the selector call's
    // `expr`, once inside its call. Every other node stands once.
    std::set<const Node*> receivers;
    for (const auto& [n, count] : visits) {
        if (const auto* method_call = vesk_ast::as<vesk_ast::Selector_Call_Expr>(n)) {
            for (const auto& [inner, c] : visits_from(vesk_ast::base_node(method_call->expr))) receivers.insert(inner);
        }
    }
    EXPECT_FALSE(receivers.empty()) << "the fixture should hold a method call";

    std::set<Any_Node_Tag> kinds;
    for (const auto& [n, count] : visits) {
        EXPECT_EQ(recorder.nodes.count(n), 1u) << type_name(n->derived.tag) << " reached but never allocated";
        EXPECT_EQ(count, receivers.count(n) > 0 ? 2 : 1) << type_name(n->derived.tag);
        kinds.insert(n->derived.tag);
    }
    // The walk misses only statements the parser dropped once it had taken
    // their parts (a control clause's condition, a range's `in` clause) or
    // that stood for a semicolon; their parts are in the tree.
    for (const void* allocated : recorder.nodes) {
        const auto* n = static_cast<const Node*>(allocated);
        if (visits.count(n) > 0) continue;
        const Any_Node_Tag kind = n->derived.tag;
        EXPECT_TRUE(kind == Any_Node_Tag::Empty_Stmt || kind == Any_Node_Tag::Expr_Stmt ||
                    kind == Any_Node_Tag::Assign_Stmt)
            << type_name(kind) << " at " << n->pos.line << ":" << n->pos.column << " is no one's child";
        vesk_ast::for_each_child(n, [&visits, n](const Node* part) {
            EXPECT_EQ(visits.count(part), 1u) << "a part of the dropped " << type_name(n->derived.tag) << " at "
                                              << n->pos.line << ":" << n->pos.column;
        });
    }

    // The tree holds every node type but the package, those of errors, and
    // the empty statement, which a correct file's tree does not keep.
    for (uint64_t tag = 1; tag <= vesk_ast::NODE_TYPE_COUNT; tag += 1) {
        const auto kind = static_cast<Any_Node_Tag>(tag);
        const bool left_out = kind == Any_Node_Tag::Package || kind == Any_Node_Tag::Bad_Expr ||
                              kind == Any_Node_Tag::Bad_Stmt || kind == Any_Node_Tag::Bad_Decl ||
                              kind == Any_Node_Tag::Empty_Stmt;
        EXPECT_EQ(kinds.count(kind), left_out ? 0u : 1u) << type_name(kind);
    }

    // And fills every child field, but the package's files and those the
    // parser never fills.
    std::set<std::string> expected = all_child_fields();
    expected.erase("Package.0");
    expected.erase("Type_Switch_Stmt.2");   // `expr`
    expected.erase("Inline_Range_Stmt.0");  // `label`
    const std::set<std::string> filled_somewhere = filled_fields(visits);
    for (const std::string& field : expected) EXPECT_EQ(filled_somewhere.count(field), 1u) << field << " never filled";
    for (const std::string& field : filled_somewhere) EXPECT_EQ(expected.count(field), 1u) << field << " filled";
}

}  // namespace
}  // namespace vesk_parser::test
