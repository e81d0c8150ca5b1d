#pragma once

// The sheet that shows a Drive sign-in's address when no browser opened on
// this computer: the address to select or copy, a copy button, and Cancel,
// which stops the wait. It rises over any sheet already open (the Drive
// sheet that started the sign-in) and goes when the sign-in ends. Main
// thread only.

#include <functional>
#include <memory>
#include <string>

#include "features/backup/application/cloud/sign_in_address.hpp"

namespace bramet {

class AppMessages;
class SheetHandle;
class SheetHost;

class SignInAddressSheet final : public SignInAddressPresenter {
public:
    SignInAddressSheet(SheetHost& sheets, AppMessages& messages);
    ~SignInAddressSheet() override;

    void show(const std::string& url, std::function<void()> stop) override;
    void hide() override;

private:
    SheetHost& _sheets;
    AppMessages& _messages;
    std::weak_ptr<SheetHandle> _open;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
