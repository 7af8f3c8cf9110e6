#include "Runtime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <functional>
#include <new>

namespace objc {

namespace {

// Classes by name, read without a lock: classes are never removed, so a slot once
// filled stays filled. Writers hold the registry lock; a table that grows is
// copied whole and published, and the old one is kept for readers still in it.
struct ClassTable {
    uint32_t mask;                // capacity - 1, capacity a power of two
    uint32_t count;               // classes held
    std::atomic<Class*> slots[1]; // open addressing, null marks a free slot
};

struct Registry {
    std::mutex lock;                             // guards every table below and method lists
    std::atomic<ClassTable*> classes{nullptr};   // by name; writers under the lock
    std::vector<ClassTable*> retiredClassTables; // tables that readers may still hold
    std::vector<MethodCache*> retired;           // caches that readers may still hold
    std::vector<Class*> cached;                  // classes and metaclasses that have a cache
};

Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

size_t nameHash(std::string_view name) { return std::hash<std::string_view>{}(name); }

ClassTable* newClassTable(uint32_t capacity) {
    size_t bytes = sizeof(ClassTable) + sizeof(std::atomic<Class*>) * (capacity - 1);
    auto* t = static_cast<ClassTable*>(std::malloc(bytes));
    t->mask = capacity - 1;
    t->count = 0;
    for (uint32_t i = 0; i < capacity; ++i) new (&t->slots[i]) std::atomic<Class*>(nullptr);
    return t;
}

Class* findClass(std::string_view name) {
    const ClassTable* t = registry().classes.load(std::memory_order_acquire);
    if (!t) return nullptr;
    // Linear probing ends because addClassLocked keeps at least half the slots null; the mask
    // wraps the index at the end.
    for (uint32_t i = static_cast<uint32_t>(nameHash(name)) & t->mask;; i = (i + 1) & t->mask) {
        Class* c = t->slots[i].load(std::memory_order_acquire);
        if (!c) return nullptr;
        if (c->name == name) return c;
    }
}

void placeClass(ClassTable* t, Class* c) {
    uint32_t i = static_cast<uint32_t>(nameHash(c->name)) & t->mask;
    while (t->slots[i].load(std::memory_order_relaxed)) i = (i + 1) & t->mask;
    // Pairs with the acquire load in findClass: a reader that sees the pointer also sees the
    // fields written before it.
    t->slots[i].store(c, std::memory_order_release);
    t->count++;
}

// Adds a class whose name is not yet taken; the lock is held.
void addClassLocked(Class* c) {
    Registry& r = registry();
    ClassTable* t = r.classes.load(std::memory_order_relaxed);
    // Grows before the table would be more than half full: 256 slots take 128 classes, and the
    // 129th moves them all to 512.
    if (!t || (t->count + 1) * 2 > t->mask + 1) {
        ClassTable* grown = newClassTable(t ? (t->mask + 1) * 2 : 256);
        if (t)
            for (uint32_t i = 0; i <= t->mask; ++i)
                if (Class* k = t->slots[i].load(std::memory_order_relaxed)) placeClass(grown, k);
        placeClass(grown, c);
        r.classes.store(grown, std::memory_order_release);
        if (t) r.retiredClassTables.push_back(t);
        return;
    }
    placeClass(t, c);
}

// Half the counter's range, so that ordinary retains and releases neither reach 0 nor overflow.
constexpr uint32_t kImmortal = std::numeric_limits<uint32_t>::max() / 2;

uint32_t slotOf(SEL sel, uint32_t mask) {
    return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(sel) >> 4) * 2654435761u) & mask;
}

MethodCache* newCache(uint32_t capacity) {
    size_t bytes = sizeof(MethodCache) + sizeof(MethodCache::Entry) * (capacity - 1);
    // Zeroed memory leaves each entry's selector null, which marks it free.
    auto* c = static_cast<MethodCache*>(std::calloc(1, bytes));
    c->mask = capacity - 1;
    return c;
}

MethodCache::Entry* cacheInsert(MethodCache* c, SEL sel, Method* m) {
    uint32_t i = slotOf(sel, c->mask);
    while (c->entries[i].sel && c->entries[i].sel != sel) i = (i + 1) & c->mask;
    if (!c->entries[i].sel) c->count++;
    // A null method is stored too, as an entry without implementation, so a repeated miss needs no
    // second walk up the superclasses.
    c->entries[i] = {sel, m ? m->fn.load(std::memory_order_acquire) : nullptr, m ? m->signature : 0, m};
    return &c->entries[i];
}

Method* ownMethodLocked(const Class* c, SEL sel) {
    for (Method* m : c->methods)
        if (m->name == sel) return m;
    return nullptr;
}

// Drops every class's cache; a reader still probing an old one sees a consistent table.
void invalidateCachesLocked() {
    // A subclass may have cached a method inherited from the changed class, so all caches go, not
    // just that class's. A class is listed in cached exactly while its cache is non-null; its next
    // slow lookup lists it again.
    Registry& r = registry();
    for (Class* c : r.cached)
        if (MethodCache* old = c->cache.exchange(nullptr, std::memory_order_acq_rel)) r.retired.push_back(old);
    r.cached.clear();
}

Class* newClassLocked(Class* superclass, std::string_view name, Object* (*create)()) {
    if (findClass(name)) return nullptr;
    auto* meta = new Class;
    auto* cls = new Class;
    for (Class* c : {meta, cls}) {
        c->refCount.store(kImmortal);
        c->name = std::string(name);
    }
    meta->isMetaclass = true;
    cls->isa = meta;
    cls->superclass = superclass;
    cls->create = create;
    if (superclass) {
        meta->superclass = superclass->isa;
        Class* root = superclass;
        while (root->superclass) root = root->superclass;
        // Metaclasses mirror the class chain, but their isa is the root's metaclass. For B under A
        // under root R, B's metaclass has A's metaclass as superclass and R's metaclass as isa.
        meta->isa = root->isa;
    } else {
        // The root metaclass inherits from the root class, so classes answer its instance methods.
        meta->superclass = cls;
        meta->isa = meta;
    }
    // Published last, so a lock-free findClass gets a class whose links are set. The metaclass is
    // not in the table; it is reached through isa.
    addClassLocked(cls);
    return cls;
}

// Gives only the opening half, such as "-[Name"; fatalMessage adds the selector and the closing
// bracket.
std::string describeReceiver(const Object* o) {
    if (!o) return "nil";
    const Class* c = o->isa;
    if (!c) return "<object without class>";
    return std::string(c->isMetaclass ? "+[" : "-[") + c->name;
}

} // namespace

[[noreturn]] void fatalMessage(const char* what, const Object* receiver, SEL sel, std::string_view detail) {
    std::fprintf(stderr, "objc: %s %s]: %s %s%s%.*s\n", describeReceiver(receiver).c_str(), sel_getName(sel),
                 receiver && receiver->isa ? receiver->isa->name.c_str() : "object", what, detail.empty() ? "" : ": ",
                 static_cast<int>(detail.size()), detail.data());
    std::fflush(stderr);
    std::abort();
}

void detail::checkSignature(const Object* receiver, SEL sel, const Method* m, uint64_t hash, std::string_view callTypes) {
    // Only the hashes decide; the texts serve the message. A method registered as "v@:i" but
    // called as "v@:q" ends the process here.
    if (m->signature == hash) return;
    std::string d = "method encoded \"" + m->types + "\" called as \"" + std::string(callTypes) + "\"";
    fatalMessage("was called with the wrong types for", receiver, sel, d);
}

void detail::previousSignatureMismatch(const Object* receiver, SEL sel, std::string_view callTypes) {
    fatalMessage("was called with the wrong types for", receiver, sel,
                 "method encoded \"<previous implementation>\" called as \"" + std::string(callTypes) + "\"");
}

Class* objc_getClass(std::string_view name) { return findClass(name); }

Class* object_getClass(const Object* o) { return o ? o->isa : nullptr; }
Class* class_getSuperclass(const Class* c) { return c ? c->superclass : nullptr; }
const char* class_getName(const Class* c) { return c ? c->name.c_str() : "nil"; }
bool class_isMetaClass(const Class* c) { return c && c->isMetaclass; }

Class* objc_allocateClassPair(Class* superclass, std::string_view name, Object* (*create)()) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    return newClassLocked(superclass, name, create);
}

Class* registerClass(std::string_view name, Class* superclass, Object* (*create)(), const std::function<void(Class*)>& setup) {
    Registry& r = registry();
    Class* cls;
    {
        std::lock_guard<std::mutex> lock(r.lock);
        // Checked under the same lock hold as the creation, so two threads registering one name
        // get one class. For a known name, superclass, create and setup are ignored.
        if (Class* known = findClass(name)) return known;
        cls = newClassLocked(superclass, name, create);
    }
    // Runs after the lock is released, because class_addMethod takes the same non-recursive mutex
    // and would deadlock.
    if (setup) setup(cls);
    return cls;
}

Method* class_getOwnMethod(const Class* c, SEL sel) {
    if (!c || !sel) return nullptr;
    std::lock_guard<std::mutex> lock(registry().lock);
    return ownMethodLocked(c, sel);
}

const MethodCache::Entry* class_lookupEntrySlow(Class* c, SEL sel) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    Method* found = nullptr;
    // The nearest class wins, so an override hides the superclass's method. From a metaclass the
    // walk ends at the root class.
    for (const Class* k = c; k && !found; k = k->superclass) found = ownMethodLocked(k, sel);
    MethodCache* old = c->cache.load(std::memory_order_acquire);
    bool keep = old != nullptr;
    uint32_t used = keep ? old->count : 0;
    // Keeps at least half the entries free so that probing ends: with 7 used, 16 are enough; with
    // 8, it doubles to 32.
    uint32_t capacity = 16;
    while (capacity < (used + 1) * 2) capacity *= 2;
    // The old cache is copied rather than extended, since readers may be probing it without the
    // lock.
    MethodCache* fresh = newCache(capacity);
    if (keep)
        for (uint32_t i = 0; i <= old->mask; ++i)
            if (old->entries[i].sel) cacheInsert(fresh, old->entries[i].sel, old->entries[i].method);
    const MethodCache::Entry* e = cacheInsert(fresh, sel, found);
    c->cache.store(fresh, std::memory_order_release);
    if (old) r.retired.push_back(old); // a reader on another thread may still be probing it
    else r.cached.push_back(c);
    return e;
}

bool class_respondsToSelector(Class* c, SEL sel) { return class_lookupMethod(c, sel) != nullptr; }
bool respondsToSelector(const Object* o, SEL sel) { return o && class_respondsToSelector(o->isa, sel); }

namespace {
void checkEncoding(Class* c, SEL sel, IMP imp, std::string_view types) {
    if (imp.signature != fnv1a(types)) {
        // Exists only to give the message a receiver, so that it names the class being changed.
        Object probe;
        probe.isa = c;
        fatalMessage("was given an implementation whose C++ type does not match its encoding for", &probe, sel,
                     "encoding \"" + std::string(types) + "\"");
    }
}
Method* addLocked(Class* c, SEL sel, IMP imp, std::string_view types) {
    auto* m = new Method;
    m->name = sel;
    m->fn.store(imp.fn, std::memory_order_release);
    m->types = std::string(types);
    m->signature = fnv1a(types);
    c->methods.push_back(m);
    // Entries that recorded a miss or an inherited method for this selector are now stale.
    invalidateCachesLocked();
    return m;
}
} // namespace

bool class_addMethod(Class* c, SEL sel, IMP imp, std::string_view types) {
    if (!c || !sel || !imp) return false;
    checkEncoding(c, sel, imp, types);
    std::lock_guard<std::mutex> lock(registry().lock);
    // Only the class's own methods count as taken; an inherited one is overridden.
    if (ownMethodLocked(c, sel)) return false;
    addLocked(c, sel, imp, types);
    return true;
}

IMP class_replaceMethod(Class* c, SEL sel, IMP imp, std::string_view types) {
    if (!c || !sel || !imp) return {};
    checkEncoding(c, sel, imp, types);
    std::lock_guard<std::mutex> lock(registry().lock);
    if (Method* own = ownMethodLocked(c, sel)) {
        IMP previous{own->fn.load(std::memory_order_acquire), own->signature};
        // The Method object stays in place, so a Method pointer fetched earlier yields the new
        // function.
        own->fn.store(imp.fn, std::memory_order_release);
        invalidateCachesLocked(); // caches hold implementations, not just methods
        return previous;
    }
    // The class has no method of its own, so an override is added and the superclass stays
    // unchanged. The inherited implementation is returned so that the replacement can call it;
    // without one the result is empty.
    Method* inherited = nullptr;
    for (const Class* k = c->superclass; k && !inherited; k = k->superclass) inherited = ownMethodLocked(k, sel);
    addLocked(c, sel, imp, inherited ? std::string_view(inherited->types) : types);
    if (!inherited) return {};
    return IMP{inherited->fn.load(std::memory_order_acquire), inherited->signature};
}

IMP method_getImplementation(const Method* m) { return m ? IMP{m->fn.load(std::memory_order_acquire), m->signature} : IMP{}; }
const char* method_getTypeEncoding(const Method* m) { return m ? m->types.c_str() : nullptr; }

bool class_addIvar(Class* c, std::string_view name, std::ptrdiff_t offset, std::string_view type) {
    if (!c) return false;
    std::lock_guard<std::mutex> lock(registry().lock);
    for (const Ivar& v : c->ivars)
        if (v.name == name) return false;
    c->ivars.push_back(Ivar{std::string(name), offset, std::string(type)});
    return true;
}

const Ivar* class_getInstanceVariable(const Class* c, std::string_view name) {
    std::lock_guard<std::mutex> lock(registry().lock);
    for (const Class* k = c; k; k = k->superclass)
        for (const Ivar& v : k->ivars)
            if (v.name == name) return &v;
    return nullptr;
}

std::ptrdiff_t ivar_getOffset(const Ivar* v) { return v ? v->offset : 0; }

namespace {
Object** ivarSlot(Object* o, std::string_view name) {
    if (!o) return nullptr;
    const Ivar* v = class_getInstanceVariable(object_getClass(o), name);
    // Only variables encoded as "@" are opened as object slots; for other types both accessors act
    // as if the name were unknown.
    if (!v || v->type != "@") return nullptr;
    return reinterpret_cast<Object**>(reinterpret_cast<unsigned char*>(o) + ivar_getOffset(v));
}
} // namespace

Strong<Object> object_getIvarObject(Object* o, std::string_view name) {
    Object** slot = ivarSlot(o, name);
    return slot ? Strong<Object>(*slot) : Strong<Object>();
}

bool object_setIvarObject(Object* o, std::string_view name, Object* value) {
    Object** slot = ivarSlot(o, name);
    if (!slot) return false;
    // Retained before the old value is released: storing the same object at count 1 goes 1, 2, 1
    // instead of being freed. The slot is updated before the release, since that may run a
    // destructor.
    retain(value);
    Object* old = *slot;
    *slot = value;
    release(old);
    return true;
}

Strong<Object> class_createInstance(Class* c) {
    const Class* k = c;
    while (k && !k->create) k = k->superclass;
    // A null class ends up here with k null. The metaclass test is needed because a metaclass's
    // chain leads to the root class, which may have a create function.
    if (!k || c->isMetaclass) return {};
    Object* o = k->create();
    // A class without its own create borrows an ancestor's, so isa must be set to the class asked
    // for.
    o->isa = c;
    return Strong<Object>::adopt(o);
}

bool isKindOfClass(const Object* o, const Class* c) {
    if (!o || !c) return false;
    for (const Class* k = o->isa; k; k = k->superclass)
        if (k == c) return true;
    return false;
}

// Returns a new reference to the same object, not a new object.
Strong<Object> NSObject::init() { return Strong<Object>(this); }

void NSObject::registerMethods(ClassBuilder<NSObject>& b) { b.method<&NSObject::init>("init"); }

Class* NSObject::classObject() {
    static Class* const c = defineClass<NSObject>("NSObject", nullptr, &NSObject::registerMethods);
    return c;
}
// Registers the class at startup, so it can be found by name before code calls classObject. An
// earlier call from another file's initialiser is fine, as the local static is made on first use.
static Class* const objc_eager_NSObject = NSObject::classObject();

} // namespace objc
