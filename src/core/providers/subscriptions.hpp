#pragma once

// The signal connections of an object that is not a widget: they are cut when
// the object dies, so no slot outlives what it points at (sigc++ 2 has no
// scoped connection). Main thread only.

#include <sigc++/connection.h>

#include <utility>
#include <vector>

namespace bramet {

class Subscriptions {
public:
    Subscriptions() = default;
    Subscriptions(const Subscriptions&) = delete;
    Subscriptions& operator=(const Subscriptions&) = delete;
    ~Subscriptions() { clear(); }

    void add(sigc::connection connection) { _connections.push_back(std::move(connection)); }
    Subscriptions& operator+=(sigc::connection connection) {
        add(std::move(connection));
        return *this;
    }

    void clear() {
        for (auto& c : _connections) c.disconnect();
        _connections.clear();
    }

private:
    std::vector<sigc::connection> _connections;
};

}  // namespace bramet
