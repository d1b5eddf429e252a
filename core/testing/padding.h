#pragma once
// Text left-justified in a column whose width is counted in bytes. The report's
// and the summary's column widths are byte lengths of names, so the padding
// must count bytes as well; fmt's own width counts display columns, which
// differs for names with multi-byte characters.

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace testing {

/// `text` followed by blanks up to `width` bytes (none when it is already as long).
struct Left_Justified {
    std::string_view text;
    int64_t width;
};

}  // namespace testing

template <>
struct fmt::formatter<testing::Left_Justified> {
    constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }

    template <class Ctx>
    auto format(const testing::Left_Justified& j, Ctx& ctx) const {
        auto out = std::copy(j.text.begin(), j.text.end(), ctx.out());
        for (int64_t n = static_cast<int64_t>(j.text.size()); n < j.width; n++) *out++ = ' ';
        return out;
    }
};
