#pragma once
// The message-sending runtime: classes with metaclasses, methods with type
// encodings, a per-class lookup cache, send/sendSuper, instance variables by name.
#include "Encoding.h"
#include "Object.h"
#include "Selector.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace objc {

// A type-erased implementation with the hash of the encoding of its C++ type.
struct IMP {
    void (*fn)() = nullptr; // the canonical function R(Object*, SEL, A...)
    uint64_t signature = 0; // Signature<R, A...>::hash of that function
    explicit operator bool() const { return fn != nullptr; }
    bool operator==(const IMP& o) const { return fn == o.fn; }
};

struct Method {
    SEL name = nullptr;                  // the selector
    std::atomic<void (*)()> fn{nullptr}; // the current implementation
    std::string types;                   // the encoding it was added with
    uint64_t signature = 0;              // hash of types, compared with every call's
};

struct Ivar {
    std::string name;      // e.g. "_backdrop"
    std::ptrdiff_t offset; // from the object's address
    std::string type;      // "@" for an object held as Strong<T>
};

// An immutable lookup table, replaced whole on a miss or after any method change.
struct MethodCache {
    struct Entry {
        SEL sel;            // the key; null marks a free entry
        void (*fn)();       // the implementation when cached, so a send reads one entry
        uint64_t signature; // the method's encoding hash
        Method* method;     // null caches "does not respond"
    };
    uint32_t mask;    // capacity - 1, capacity a power of two
    uint32_t count;   // used entries
    Entry entries[1]; // open addressing, null sel marks a free entry
};

// A class object; its isa is its metaclass. Immortal.
struct Class : Object {
    std::string name;                         // the registered name
    Class* superclass = nullptr;              // null for a root class
    bool isMetaclass = false;                 // true for the class-level half
    Object* (*create)() = nullptr;            // makes a blank C++ instance for alloc
    std::vector<Method*> methods;             // own methods, guarded by the runtime lock
    std::vector<Ivar> ivars;                  // own instance variables
    std::atomic<MethodCache*> cache{nullptr}; // lookups of this class and its chain
};

// Lookup and registration, all null-tolerant.
Class* objc_getClass(std::string_view name);
Class* object_getClass(const Object* o);
Class* class_getSuperclass(const Class* c);
const char* class_getName(const Class* c);
bool class_isMetaClass(const Class* c);
// A new class and its metaclass; null when the name is taken.
Class* objc_allocateClassPair(Class* superclass, std::string_view name, Object* (*create)() = nullptr);
// The class's own method for sel, or null.
Method* class_getOwnMethod(const Class* c, SEL sel);
// The method found along the chain, through the cache; null when none.
const MethodCache::Entry* class_lookupEntrySlow(Class* c, SEL sel);
// The cache entry for sel on c, found along the chain; its method is null when none.
inline const MethodCache::Entry* class_lookupEntry(Class* c, SEL sel) {
    const MethodCache* cache = c->cache.load(std::memory_order_acquire);
    if (cache) {
        uint32_t i = static_cast<uint32_t>((reinterpret_cast<uintptr_t>(sel) >> 4) * 2654435761u) & cache->mask;
        for (;;) {
            const MethodCache::Entry& e = cache->entries[i];
            if (e.sel == sel) return &e;
            if (!e.sel) break;
            i = (i + 1) & cache->mask;
        }
    }
    return class_lookupEntrySlow(c, sel);
}
inline Method* class_lookupMethod(Class* c, SEL sel) {
    if (!c || !sel) return nullptr;
    return class_lookupEntry(c, sel)->method;
}
bool class_respondsToSelector(Class* c, SEL sel);
bool respondsToSelector(const Object* o, SEL sel);
// Adds unless the class itself already implements sel; the encoding must match imp's C++ type.
bool class_addMethod(Class* c, SEL sel, IMP imp, std::string_view types);
// Sets the class's own implementation, adding it when only inherited; the previous one, if any.
IMP class_replaceMethod(Class* c, SEL sel, IMP imp, std::string_view types);
IMP method_getImplementation(const Method* m);
const char* method_getTypeEncoding(const Method* m);
bool class_addIvar(Class* c, std::string_view name, std::ptrdiff_t offset, std::string_view type);
const Ivar* class_getInstanceVariable(const Class* c, std::string_view name);
std::ptrdiff_t ivar_getOffset(const Ivar* v);
// The object reference held in a named instance variable, or null when there is none.
Strong<Object> object_getIvarObject(Object* o, std::string_view name);
// Stores a new reference and releases the old one; false when there is no such variable.
bool object_setIvarObject(Object* o, std::string_view name, Object* value);
// A new blank instance of c (alloc): refcount 1, isa c; null when c cannot make one.
Strong<Object> class_createInstance(Class* c);
bool isKindOfClass(const Object* o, const Class* c);

// Stops the program with a message naming class and selector.
[[noreturn]] void fatalMessage(const char* what, const Object* receiver, SEL sel, std::string_view detail = {});

template <class R, class... A>
IMP imp(R (*fn)(Object*, SEL, A...)) {
    static_assert(!isObjectPointer<R> && (std::is_same_v<R, CanonResult<R>> || std::is_void_v<R>),
                  "results of object type are Strong<Object>");
    return IMP{reinterpret_cast<void (*)()>(fn), Signature<R, A...>::hash};
}

namespace detail {
void checkSignature(const Object* receiver, SEL sel, const Method* m, uint64_t hash, std::string_view callTypes);
// Stops the program for a previous implementation called with other types; out
// of line so that a hook's call through its slot needs no frame of its own.
[[noreturn, gnu::cold, gnu::noinline]] void previousSignatureMismatch(const Object* receiver, SEL sel,
                                                                      std::string_view callTypes);
template <class R, class... A>
inline R invoke(void (*fn)(), Object* self, SEL sel, A&&... a) {
    using Fn = CanonResult<R> (*)(Object*, SEL, CanonArg<A>...);
    if constexpr (std::is_void_v<R>) reinterpret_cast<Fn>(fn)(self, sel, toCanon(std::forward<A>(a))...);
    else return fromCanonResult<R>(reinterpret_cast<Fn>(fn)(self, sel, toCanon(std::forward<A>(a))...));
}
template <class R, class... A>
inline R dispatch(Class* start, Object* self, SEL sel, A&&... a) {
    static_assert(!isObjectPointer<R>, "object results are received as Strong<T>");
    if (!self || !start) {
        if constexpr (!std::is_void_v<R>) return R{};
        else return;
    }
    const MethodCache::Entry* e = class_lookupEntry(start, sel);
    if (!e->method) fatalMessage("does not respond to", self, sel);
    using Sig = Signature<R, std::remove_cvref_t<A>...>;
    if (e->signature != Sig::hash) [[unlikely]]
        checkSignature(self, sel, e->method, Sig::hash, Sig::view);
    return invoke<R>(e->fn, self, sel, std::forward<A>(a)...);
}
} // namespace detail

inline Object* asReceiver(const Object* o) { return const_cast<Object*>(o); }
template <class T>
Object* asReceiver(const Strong<T>& o) {
    return o.get();
}

// Sends sel to o (null gives the zero value); R is void, a scalar, a struct or Strong<T>.
template <class R = void, class Recv, class... A>
R send(const Recv& o, SEL sel, A&&... a) {
    Object* self = asReceiver(o);
    return detail::dispatch<R>(self ? self->isa : nullptr, self, sel, std::forward<A>(a)...);
}
// Sends sel starting the lookup at the superclass of cls (the class that defines the caller).
template <class R = void, class Recv, class... A>
R sendSuper(const Recv& o, Class* cls, SEL sel, A&&... a) {
    Object* self = asReceiver(o);
    return detail::dispatch<R>(cls ? cls->superclass : nullptr, self, sel, std::forward<A>(a)...);
}
// Calls an implementation taken from a hook slot, checked against the call's types.
template <class R = void, class Recv, class... A>
R callImp(IMP f, const Recv& o, SEL sel, A&&... a) {
    Object* self = asReceiver(o);
    if (!f) fatalMessage("has no previous implementation for", self, sel);
    using Sig = Signature<R, std::remove_cvref_t<A>...>;
    if (f.signature != Sig::hash) [[unlikely]]
        detail::previousSignatureMismatch(self, sel, Sig::view);
    return detail::invoke<R>(f.fn, self, sel, std::forward<A>(a)...);
}

// Makes a C++ object of T with its runtime class set.
template <class T, class... A>
Strong<T> make(A&&... a) {
    T* p = new T(std::forward<A>(a)...);
    p->isa = T::classObject();
    return Strong<T>::adopt(p);
}

template <class T>
Strong<T> cast(const Strong<Object>& o) {
    return Strong<T>(isKindOfClass(o.get(), T::classObject()) ? static_cast<T*>(o.get()) : nullptr);
}
template <class T>
T* cast(Object* o) {
    return isKindOfClass(o, T::classObject()) ? static_cast<T*>(o) : nullptr;
}

namespace detail {
template <class F>
struct MemberTraits;
template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...)> {
    using Class = C;
    using Result = R;
    using Args = std::tuple<A...>;
};
template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...) const> {
    using Class = C;
    using Result = R;
    using Args = std::tuple<A...>;
};

template <auto M, class C, class R, class... A>
struct Thunk {
    static CanonResult<R> call(Object* self, SEL, CanonArg<A>... a) {
        if constexpr (std::is_void_v<R>) (static_cast<C*>(self)->*M)(fromCanon<std::remove_cvref_t<A>>(a)...);
        else return (static_cast<C*>(self)->*M)(fromCanon<std::remove_cvref_t<A>>(a)...);
    }
};
template <auto M, class Tr, class Tuple>
struct ThunkFor;
template <auto M, class Tr, class... A>
struct ThunkFor<M, Tr, std::tuple<A...>> {
    using T = Thunk<M, typename Tr::Class, typename Tr::Result, A...>;
    static IMP get() {
        return IMP{reinterpret_cast<void (*)()>(&T::call), Signature<typename Tr::Result, std::remove_cvref_t<A>...>::hash};
    }
    static constexpr std::string_view types = Signature<typename Tr::Result, std::remove_cvref_t<A>...>::view;
};
} // namespace detail

// The implementation and encoding of a member function, for registering stock methods.
template <auto M>
IMP methodImp() {
    using Tr = detail::MemberTraits<decltype(M)>;
    return detail::ThunkFor<M, Tr, typename Tr::Args>::get();
}
template <auto M>
constexpr std::string_view methodTypes() {
    using Tr = detail::MemberTraits<decltype(M)>;
    return detail::ThunkFor<M, Tr, typename Tr::Args>::types;
}
template <class R, class... A>
constexpr std::string_view functionTypes(R (*)(Object*, SEL, A...)) {
    return Signature<R, A...>::view;
}

// What a C++ class registers: its methods, class-level methods and instance variables.
template <class C>
class ClassBuilder {
public:
    explicit ClassBuilder(Class* c) : cls_(c) {}
    template <auto M>
    ClassBuilder& method(std::string_view selector) {
        class_replaceMethod(cls_, sel_registerName(selector), methodImp<M>(), methodTypes<M>());
        return *this;
    }
    template <class R, class... A>
    ClassBuilder& function(std::string_view selector, R (*fn)(Object*, SEL, A...)) {
        class_replaceMethod(cls_, sel_registerName(selector), imp(fn), Signature<R, A...>::view);
        return *this;
    }
    template <class R, class... A>
    ClassBuilder& classMethod(std::string_view selector, R (*fn)(Object*, SEL, A...)) {
        class_replaceMethod(cls_->isa, sel_registerName(selector), imp(fn), Signature<R, A...>::view);
        return *this;
    }
    // A selector that gives the object a Strong<T> member holds (a read-only property).
    template <auto Member>
    ClassBuilder& getter(std::string_view selector) {
        return function(
            selector, +[](Object* self, SEL) { return Strong<Object>(static_cast<C*>(self)->*Member); });
    }
    template <class T>
    ClassBuilder& ivar(std::string_view name, Strong<T> C::*member) {
        alignas(C) static unsigned char probe[sizeof(C)];
        C* p = reinterpret_cast<C*>(probe);
        auto off = reinterpret_cast<unsigned char*>(&(p->*member)) - probe;
        class_addIvar(cls_, name, off, "@");
        return *this;
    }
    Class* cls() const { return cls_; }

private:
    Class* cls_;
};

// Registers C under name with the given superclass once; later calls give the same class.
Class* registerClass(std::string_view name, Class* superclass, Object* (*create)(), const std::function<void(Class*)>& setup);

template <class C>
Class* defineClass(std::string_view name, Class* superclass, void (*setup)(ClassBuilder<C>&)) {
    Object* (*create)() = nullptr;
    if constexpr (std::is_default_constructible_v<C>) create = []() -> Object* { return new C(); };
    return registerClass(name, superclass, create, [setup](Class* c) {
        ClassBuilder<C> b(c);
        if (setup) setup(b);
    });
}

// Declares a class's runtime object; define it with OBJC_CLASS_DEFINE in the .cpp.
#define OBJC_CLASS_DECLARE(Name)                                                                                                 \
public:                                                                                                                          \
    static ::objc::Class* classObject();                                                                                         \
    static void registerMethods(::objc::ClassBuilder<Name>& b);

// Defines classObject() for a class with a superclass that is itself declared.
#define OBJC_CLASS_DEFINE(Name, Super)                                                                                           \
    ::objc::Class* Name::classObject() {                                                                                         \
        static ::objc::Class* const c = ::objc::defineClass<Name>(#Name, Super::classObject(), &Name::registerMethods);          \
        return c;                                                                                                                \
    }                                                                                                                            \
    static ::objc::Class* const objc_eager_##Name = Name::classObject();

// The root class of every platform object.
class NSObject : public Object {
    OBJC_CLASS_DECLARE(NSObject)
public:
    Strong<Object> init();
    bool isKindOf(const Class* c) const { return isKindOfClass(this, c); }
};

} // namespace objc
