// Entry points of grammar forms that are not parsed yet. Each behaves as the
// parser does for a form it does not know, so that the forms around it parse
// as they will once it is there; each is replaced by the real procedure when
// its form is parsed.

#include "core/vesk/ast/ast.h"
#include "core/vesk/ast/clone.h"
#include "core/vesk/parser/diagnostics.h"
#include "core/vesk/parser/grammar.h"
#include "core/vesk/parser/recovery.h"
#include "core/vesk/parser/stmt.h"
#include "core/vesk/parser/token_stream.h"

namespace vesk_parser {

}  // namespace vesk_parser
