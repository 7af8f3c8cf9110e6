#pragma once
// Type encodings of C++ signatures ("v@:", "@@:@", ...) and the canonical
// calling form every implementation is stored in: object arguments travel as
// Object*, object results as Strong<Object>, everything else as itself.
#include "Object.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace objc {

struct Selector;
using SEL = const Selector*;

template <class T>
struct IsStrong : std::false_type {};
template <class T>
struct IsStrong<Strong<T>> : std::true_type {
    using type = T;
};

template <class T>
constexpr bool isObjectPointer = std::is_pointer_v<T>&& std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<T>>>;

// Encode<T>::value is the encoding text of T; specialise for structs passed by value.
template <class T, class = void>
struct Encode;
template <>
struct Encode<void> {
    static constexpr std::string_view value = "v";
};
template <>
struct Encode<bool> {
    static constexpr std::string_view value = "B";
};
template <>
struct Encode<char> {
    static constexpr std::string_view value = "c";
};
template <>
struct Encode<int> {
    static constexpr std::string_view value = "i";
};
template <>
struct Encode<unsigned> {
    static constexpr std::string_view value = "I";
};
template <>
struct Encode<long> {
    static constexpr std::string_view value = "q";
};
template <>
struct Encode<long long> {
    static constexpr std::string_view value = "q";
};
template <>
struct Encode<unsigned long> {
    static constexpr std::string_view value = "Q";
};
template <>
struct Encode<unsigned long long> {
    static constexpr std::string_view value = "Q";
};
template <>
struct Encode<float> {
    static constexpr std::string_view value = "f";
};
template <>
struct Encode<double> {
    static constexpr std::string_view value = "d";
};
template <>
struct Encode<SEL> {
    static constexpr std::string_view value = ":";
};
template <>
struct Encode<const char*> {
    static constexpr std::string_view value = "*";
};
template <class T>
struct Encode<T, std::enable_if_t<isObjectPointer<T>>> {
    static constexpr std::string_view value = "@";
};
template <class T>
struct Encode<Strong<T>> {
    static constexpr std::string_view value = "@";
};
template <>
struct Encode<std::nullptr_t> {
    static constexpr std::string_view value = "@";
};
// An out-parameter for an object, as in "...error:" methods; it travels as the pointer itself.
template <>
struct Encode<Strong<Object>*> {
    static constexpr std::string_view value = "^@";
};

// The canonical form of a type in a stored implementation.
template <class T, class = void>
struct Canon {
    using type = T;
};
template <class T>
struct Canon<T, std::enable_if_t<isObjectPointer<T>>> {
    using type = Object*;
};
template <class T>
struct Canon<Strong<T>> {
    using type = Object*;
};
template <>
struct Canon<std::nullptr_t> {
    using type = Object*;
};
template <class T>
using CanonArg = typename Canon<std::remove_cvref_t<T>>::type;

template <class R>
struct CanonResultT {
    using type = R;
};
template <class T>
struct CanonResultT<Strong<T>> {
    using type = Strong<Object>;
};
template <class T>
requires isObjectPointer<T*>
struct CanonResultT<T*> {
    using type = Strong<Object>;
};
template <class R>
using CanonResult = typename CanonResultT<R>::type;

template <class T>
Object* toCanon(T* p) requires isObjectPointer<T*> {
    return p;
}
template <class T>
Object* toCanon(const Strong<T>& p) {
    return p.get();
}
inline Object* toCanon(std::nullptr_t) { return nullptr; }
template <class T>
T&& toCanon(T&& v) requires(!isObjectPointer<std::remove_cvref_t<T>> && !IsStrong<std::remove_cvref_t<T>>::value) {
    return std::forward<T>(v);
}

template <class T>
T fromCanon(Object* o) requires isObjectPointer<T> {
    return static_cast<T>(o);
}
template <class T>
T fromCanon(Object* o) requires IsStrong<T>::value {
    return T(static_cast<typename IsStrong<T>::type*>(o));
}
template <class T, class U>
T fromCanon(U&& v) requires(!isObjectPointer<T> && !IsStrong<T>::value) {
    return std::forward<U>(v);
}

template <class T>
T fromCanonResult(CanonResult<T>&& r) {
    if constexpr (IsStrong<T>::value) return T::adopt(static_cast<typename IsStrong<T>::type*>(r.leak()));
    else return static_cast<T>(r);
}

constexpr uint64_t fnv1a(std::string_view s) {
    uint64_t h = 1469598103934665603ull;
    for (char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// The encoding of R (self, _cmd, A...): the result, "@:", then each argument.
template <class R, class... A>
struct Signature {
    static constexpr size_t size =
        Encode<std::remove_cvref_t<R>>::value.size() + 2 + (Encode<std::remove_cvref_t<A>>::value.size() + ... + 0);
    static constexpr std::array<char, size + 1> text = [] {
        std::array<char, size + 1> out{};
        size_t i = 0;
        auto put = [&](std::string_view s) {
            for (char c : s) out[i++] = c;
        };
        put(Encode<std::remove_cvref_t<R>>::value);
        put("@:");
        (put(Encode<std::remove_cvref_t<A>>::value), ...);
        out[i] = 0;
        return out;
    }();
    static constexpr std::string_view view{text.data(), size};
    static constexpr uint64_t hash = fnv1a(view);
};

} // namespace objc
