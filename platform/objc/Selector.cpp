/*
 * Interns names in a mutex-guarded table, so equal text gives the same pointer.
 */
#include "Selector.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace objc {

SEL sel_registerName(std::string_view name) {
    static std::mutex m;
    static std::unordered_map<std::string_view, std::unique_ptr<Selector>> table;
    std::lock_guard<std::mutex> lock(m);
    auto it = table.find(name);
    if (it != table.end()) return it->second.get();
    auto s = std::make_unique<Selector>(Selector{std::string(name)});
    SEL out = s.get();
    // The key views the stored Selector's own name, because the caller's text may not outlive the
    // call.
    table.emplace(std::string_view(s->name), std::move(s));
    return out;
}

} // namespace objc
