#pragma once
// The runtime's base object with intrusive reference counting, and the two
// holders that make ownership visible in types: Strong<T> owns, Weak<T> does not.
#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace objc {

struct Class;
struct WeakBlock;

// Every platform and system object derives from Object, single and non-virtual
// inheritance only, so that an Object* and a T* of the same object share an address.
class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    Class* isa = nullptr;                       // the runtime class; set by make<T>() or alloc
    std::atomic<uint32_t> refCount{1};          // strong references; the object is freed at 0
    std::atomic<WeakBlock*> weakBlock{nullptr}; // made on the first Weak<T>, cleared at free
};

// Shared with every Weak<T> of an object; outlives the object.
struct WeakBlock {
    std::atomic<uint32_t> refCount{1};    // the object's own reference plus one per Weak<T>
    std::atomic<Object*> target{nullptr}; // the object while it lives, null after
};

// Frees an object whose last strong reference went: clears its weak block, unless
// a Weak<T> revived it meanwhile.
void disposeReleased(Object* o);

// Null-tolerant reference counting, inline: every Strong<T> copy and drop is one,
// so the counting itself stays a single atomic step and only the free is a call.
inline Object* retain(Object* o) {
    if (o) o->refCount.fetch_add(1, std::memory_order_relaxed);
    return o;
}
inline void release(Object* o) {
    if (o && o->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) disposeReleased(o);
}
// Takes a strong reference unless the object is already being freed.
bool tryRetain(Object* o);
WeakBlock* weakBlockOf(Object* o);
void releaseWeakBlock(WeakBlock* b);

template <class T>
class Strong {
public:
    Strong() = default;
    Strong(std::nullptr_t) {}
    // Takes a new reference to p.
    Strong(T* p) : p_(p) { retain(asObject(p_)); }
    Strong(const Strong& o) : p_(o.p_) { retain(asObject(p_)); }
    Strong(Strong&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Strong(const Strong<U>& o) : p_(o.get()) {
        retain(asObject(p_));
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Strong(Strong<U>&& o) noexcept : p_(o.leak()) {}
    ~Strong() { release(asObject(p_)); }

    Strong& operator=(Strong o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }

    // Wraps a pointer whose +1 reference the holder takes over.
    static Strong adopt(T* p) {
        Strong s;
        s.p_ = p;
        return s;
    }
    // Gives up ownership without releasing.
    T* leak() { return std::exchange(p_, nullptr); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    operator T*() const { return p_; }

private:
    static Object* asObject(T* p) {
        if constexpr (std::is_base_of_v<Object, T>) return p;
        else return reinterpret_cast<Object*>(p);
    }
    T* p_ = nullptr;
};

template <class T>
class Weak {
public:
    Weak() = default;
    Weak(T* p) { reset(p); }
    Weak(const Strong<T>& p) { reset(p.get()); }
    Weak(const Weak& o) : block_(o.block_) {
        if (block_) block_->refCount.fetch_add(1, std::memory_order_relaxed);
    }
    Weak(Weak&& o) noexcept : block_(std::exchange(o.block_, nullptr)) {}
    Weak& operator=(Weak o) noexcept {
        std::swap(block_, o.block_);
        return *this;
    }
    ~Weak() { releaseWeakBlock(block_); }

    void reset(T* p = nullptr) {
        WeakBlock* b = p ? weakBlockOf(p) : nullptr;
        releaseWeakBlock(std::exchange(block_, b));
    }
    // A strong reference while the object lives, empty after.
    Strong<T> lock() const {
        if (!block_) return {};
        Object* o = block_->target.load(std::memory_order_acquire);
        if (!o || !tryRetain(o)) return {};
        return Strong<T>::adopt(static_cast<T*>(o));
    }
    // Borrowed pointer, for the owning thread only.
    T* get() const { return block_ ? static_cast<T*>(block_->target.load(std::memory_order_acquire)) : nullptr; }
    explicit operator bool() const { return get() != nullptr; }

private:
    WeakBlock* block_ = nullptr;
};

template <class T, class U>
bool operator==(const Strong<T>& a, const Strong<U>& b) {
    return a.get() == b.get();
}

} // namespace objc
