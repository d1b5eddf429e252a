#pragma once
// A set of enumerators stored as the bits of one integer (bit n for value n):
// the flag sets of the syntax tree, which sit inside zero-filled nodes, so the
// all-zero representation is the empty set.

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <type_traits>

namespace vesk_ast {

/// Bit set of enumeration `E` in the unsigned integer `Bits`.
template <class E, class Bits>
struct Bit_Set {
    static_assert(std::is_enum_v<E>);
    static_assert(std::is_unsigned_v<Bits>);

    Bits bits = 0;

    constexpr Bit_Set() = default;
    constexpr Bit_Set(std::initializer_list<E> elems) {
        for (E e : elems) incl(e);
    }

    /// The bit of one enumerator; the enumerator must fit the storage.
    static constexpr Bits bit(E e) {
        const auto n = static_cast<unsigned>(e);
        return n < std::numeric_limits<Bits>::digits ? static_cast<Bits>(Bits{1} << n) : Bits{0};
    }

    /// Whether `e` is in the set.
    constexpr bool has(E e) const { return (bits & bit(e)) != 0; }
    /// Adds `e`.
    constexpr void incl(E e) { bits = static_cast<Bits>(bits | bit(e)); }
    /// Removes `e`.
    constexpr void excl(E e) { bits = static_cast<Bits>(bits & ~bit(e)); }
    /// Whether no enumerator is in the set.
    constexpr bool empty() const { return bits == 0; }

    /// Union.
    friend constexpr Bit_Set operator|(Bit_Set a, Bit_Set b) { return from_bits(static_cast<Bits>(a.bits | b.bits)); }
    /// Intersection.
    friend constexpr Bit_Set operator&(Bit_Set a, Bit_Set b) { return from_bits(static_cast<Bits>(a.bits & b.bits)); }
    /// Difference: the members of `a` that are not in `b`.
    friend constexpr Bit_Set operator-(Bit_Set a, Bit_Set b) { return from_bits(static_cast<Bits>(a.bits & ~b.bits)); }
    /// Whether every member of `a` is in `b`.
    friend constexpr bool is_subset(Bit_Set a, Bit_Set b) { return (a.bits & ~b.bits) == 0; }
    friend constexpr bool operator==(Bit_Set, Bit_Set) = default;

    /// A set from its raw bits.
    static constexpr Bit_Set from_bits(Bits b) {
        Bit_Set s;
        s.bits = b;
        return s;
    }
};

}  // namespace vesk_ast
