#pragma once

// Where a Drive sign-in's address goes when no browser opens on this
// computer: shown to the user, who opens it in a browser by hand while the
// loopback server keeps waiting for Google's answer. Built by app/ from the
// backup screens' sheet. Main thread only.

#include <functional>
#include <string>

#include "core/providers/provider_scope.hpp"

namespace bramet {

class SignInAddressPresenter {
public:
    virtual ~SignInAddressPresenter() = default;
    // Shows `url` to copy; `stop` ends the sign-in's wait (the user gave up).
    virtual void show(const std::string& url, std::function<void()> stop) = 0;
    // The sign-in ended, whatever its outcome: what `show` put up goes.
    virtual void hide() = 0;
};

extern const Provider<SignInAddressPresenter> signInAddressPresenterProvider;

}  // namespace bramet
