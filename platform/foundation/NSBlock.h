#pragma once
// A block: a function carried as an object, so that methods that take completions and
// animation bodies ("presentViewController:animated:completion:", ...) can be registered
// in the runtime and sent like any other. The function's C++ type is part of the block;
// calling it with other argument types stops the program with a message.
#include "platform/objc/Runtime.h"

#include <any>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <typeinfo>

class NSBlock : public objc::NSObject {
    OBJC_CLASS_DECLARE(NSBlock)
public:
    NSBlock() = default;

    // A block of fn; null for an empty function.
    template <class... A>
    static objc::Strong<NSBlock> make(std::function<void(A...)> fn) {
        if (!fn) return {};
        auto b = objc::make<NSBlock>();
        b->fn_ = std::move(fn);
        return b;
    }
    // The same for any callable, with the argument types given: NSBlock::of<bool>(lambda).
    template <class... A, class F>
    static objc::Strong<NSBlock> of(F&& f) {
        return make<A...>(std::function<void(A...)>(std::forward<F>(f)));
    }

    // Runs the function with args; a null block does nothing.
    template <class... A>
    static void invoke(const NSBlock* block, A... args) {
        if (!block) return;
        const auto* fn = std::any_cast<std::function<void(A...)>>(&block->fn_);
        if (!fn) {
            std::fprintf(stderr, "NSBlock: called with the wrong arguments (holds %s)\n", block->fn_.type().name());
            std::abort();
        }
        (*fn)(args...);
    }
    // True when the block takes exactly A...
    template <class... A>
    bool takes() const {
        return std::any_cast<std::function<void(A...)>>(&fn_) != nullptr;
    }

private:
    std::any fn_; // a std::function<void(A...)>
};
