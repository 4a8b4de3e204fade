#include "win32/active_passw.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ui/prompt_choice.h"
#include "win32/find_child_form.h"
#include "win32/password_window.h"

namespace velora::win32 {
namespace {

// Every prompt ActivePassw made and still holds; the last one made or
// reused is the current prompt.
struct Prompts {
    std::vector<std::unique_ptr<TfrmPassword>> all;
    TfrmPassword* current = nullptr;

    // Forgets prompts destroyed with their owners, and ownerless prompts
    // that a newer one replaced (unless one is running now).
    void Prune() {
        if (current && !current->Alive()) current = nullptr;
        std::erase_if(all, [this](const std::unique_ptr<TfrmPassword>& prompt) {
            if (prompt.get() == current || prompt->Running()) return false;
            return !prompt->Alive() || prompt->Owner() == nullptr;
        });
    }
};

Prompts& AllPrompts() {
    static Prompts prompts;
    return prompts;
}

bool RunPrompt(HWND owner, const std::string& password, const std::string& caption, bool capture_mode) {
    Prompts& prompts = AllPrompts();
    prompts.Prune();
    TfrmPassword* current = prompts.current;
    const bool child_found = FindChildForm(owner, L"frmPassword");
    const bool same_owner = current != nullptr && current->Owner() == owner;
    switch (ui::ChoosePrompt(child_found, current != nullptr, same_owner)) {
        case ui::PromptChoice::kRunCurrent:
            break;
        case ui::PromptChoice::kReuseCurrent:
            current->SetCaptureMode(capture_mode);
            break;
        case ui::PromptChoice::kCreate:
            prompts.all.push_back(std::make_unique<TfrmPassword>(owner, capture_mode));
            prompts.current = prompts.all.back().get();
            prompts.Prune();
            break;
    }
    // No window could be made (no desktop): nothing was confirmed.
    return prompts.current != nullptr && prompts.current->AskPassword(password, caption);
}

std::string TextArgument(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace
}  // namespace velora::win32

extern "C" bool WINAPI ActivePassw(HWND owner, const char* password, const char* caption,
                                   unsigned char captureFlag) {
    // Nothing may cross into the calling module but the flag.
    try {
        if (owner != nullptr && !IsWindow(owner)) return false;
        return velora::win32::RunPrompt(owner, velora::win32::TextArgument(password),
                                        velora::win32::TextArgument(caption), captureFlag == 1);
    } catch (...) {
        return false;
    }
}
