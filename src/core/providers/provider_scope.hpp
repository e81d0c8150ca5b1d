#pragma once

// The app-wide state container. A Provider is a named, stateless constant
// that knows how to build one holder; a ProviderScope builds it on its first
// read and keeps it for its own life, never rebuilding it. Overrides given at
// construction replace a provider's factory in that scope only (start-up
// injects the databases and services this way; tests inject fakes).
//
// Declare a provider next to its holder:
//   inline const Provider<ScoreMemoryCache> scoreMemoryCacheProvider{
//       "scoreMemoryCache", [](ProviderScope&) { return std::make_shared<ScoreMemoryCache>(); }};
// and read it with scope.get(scoreMemoryCacheProvider).
//
// Holders are destroyed in the reverse order of their building, so a holder
// may keep references to the holders it read while it was built.
// Main thread only.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace bramet {

class ProviderScope;

// Reading a provider while it is being built (a cycle), or a provider whose
// value must be given by an override that was not given.
class ProviderError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// One replaced factory, made by Provider::overrideWith*.
struct ProviderOverride {
    const void* provider;
    std::function<std::shared_ptr<void>(ProviderScope&)> build;
};

template <typename T>
class Provider {
public:
    using Factory = std::function<std::shared_ptr<T>(ProviderScope&)>;

    Provider(std::string name, Factory factory) : _name(std::move(name)), _factory(std::move(factory)) {}
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;

    const std::string& name() const { return _name; }
    std::shared_ptr<T> build(ProviderScope& scope) const { return _factory(scope); }

    // The scope holds `value` instead of building one (may be null for a
    // provider whose value is optional).
    ProviderOverride overrideWithValue(std::shared_ptr<T> value) const {
        return {this, [value](ProviderScope&) -> std::shared_ptr<void> { return value; }};
    }
    ProviderOverride overrideWith(Factory factory) const {
        return {this, [factory = std::move(factory)](ProviderScope& s) -> std::shared_ptr<void> { return factory(s); }};
    }

private:
    std::string _name;
    Factory _factory;
};

// Providers made per key (a version uuid, a setlist uuid): one holder per key,
// each built on the key's first read and kept for the scope's life.
template <typename K, typename T>
class Family {
public:
    using Factory = std::function<std::shared_ptr<T>(ProviderScope&, const K&)>;

    Family(std::string name, Factory factory) : _name(std::move(name)), _factory(std::move(factory)) {}
    Family(const Family&) = delete;
    Family& operator=(const Family&) = delete;

    const std::string& name() const { return _name; }
    std::shared_ptr<T> build(ProviderScope& scope, const K& key) const { return _factory(scope, key); }

private:
    std::string _name;
    Factory _factory;
};

class ProviderScope {
public:
    using Overrides = std::vector<ProviderOverride>;

    explicit ProviderScope(Overrides overrides = {}) {
        for (auto& o : overrides) _overrides[o.provider] = std::move(o.build);
    }
    ~ProviderScope() {
        _lifetime.reset();
        // Newest first: a holder may refer to what it read while being built.
        _values.clear();
        _families.clear();
        while (!_built.empty()) _built.pop_back();
    }
    ProviderScope(const ProviderScope&) = delete;
    ProviderScope& operator=(const ProviderScope&) = delete;

    // Expires when the scope starts to go: a holder that someone keeps past
    // its scope (a widget GTK frees later) checks it before reading the scope
    // again from a callback.
    std::weak_ptr<const void> lifetime() const { return _lifetime; }

    // The provider's holder, built now if this is the first read. Throws
    // ProviderError when the value is none (use share() for optional values).
    template <typename T>
    T& get(const Provider<T>& provider) {
        auto value = share(provider);
        if (!value) throw ProviderError("provider \"" + provider.name() + "\" has no value");
        return *value;
    }

    // The holder as a shared pointer; null when the provider's value is none.
    template <typename T>
    std::shared_ptr<T> share(const Provider<T>& provider) {
        const void* key = &provider;
        if (auto it = _values.find(key); it != _values.end()) return std::static_pointer_cast<T>(it->second);
        return std::static_pointer_cast<T>(buildOnce(key, provider.name(), [&]() -> std::shared_ptr<void> {
            if (auto o = _overrides.find(key); o != _overrides.end()) return o->second(*this);
            return provider.build(*this);
        }));
    }

    // The holder if it was built already; never builds it.
    template <typename T>
    std::shared_ptr<T> peek(const Provider<T>& provider) const {
        auto it = _values.find(&provider);
        return it == _values.end() ? nullptr : std::static_pointer_cast<T>(it->second);
    }
    template <typename T>
    bool exists(const Provider<T>& provider) const {
        return _values.contains(&provider);
    }

    template <typename K, typename T>
    T& get(const Family<K, T>& family, const K& key) {
        auto value = share(family, key);
        if (!value) throw ProviderError("provider \"" + family.name() + "\" has no value");
        return *value;
    }
    template <typename K, typename T>
    std::shared_ptr<T> share(const Family<K, T>& family, const K& key) {
        auto& members = familyMembers<K, T>(family);
        if (auto it = members.find(key); it != members.end()) return it->second;
        auto value = std::static_pointer_cast<T>(buildOnce(
            nullptr, family.name(), [&]() -> std::shared_ptr<void> { return family.build(*this, key); }));
        members.emplace(key, value);
        return value;
    }

private:
    template <typename K, typename T>
    std::map<K, std::shared_ptr<T>>& familyMembers(const Family<K, T>& family) {
        auto& slot = _families[&family];
        if (!slot.has_value()) slot = std::make_shared<std::map<K, std::shared_ptr<T>>>();
        return *std::any_cast<std::shared_ptr<std::map<K, std::shared_ptr<T>>>&>(slot);
    }

    // `key` null: a family member (kept by its family's map).
    std::shared_ptr<void> buildOnce(const void* key, const std::string& name,
                                    const std::function<std::shared_ptr<void>()>& build) {
        for (const auto& b : _building) {
            if (b == name) throw ProviderError("provider \"" + name + "\" reads itself while being built");
        }
        _building.push_back(name);
        std::shared_ptr<void> value;
        try {
            value = build();
        } catch (...) {
            _building.pop_back();
            throw;
        }
        _building.pop_back();
        if (key) _values[key] = value;
        _built.push_back(value);
        return value;
    }

    std::map<const void*, std::function<std::shared_ptr<void>(ProviderScope&)>> _overrides;
    std::map<const void*, std::shared_ptr<void>> _values;
    std::map<const void*, std::any> _families;
    std::vector<std::shared_ptr<void>> _built;
    std::vector<std::string> _building;
    std::shared_ptr<const void> _lifetime = std::make_shared<int>(0);
};

}  // namespace bramet
