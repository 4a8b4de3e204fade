// The password prompt's presenter and ActivePassw's choice of prompt,
// without any window: the operator is a script of entries played while the
// prompt is "modal".
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ui/password_presenter.h"
#include "ui/prompt_choice.h"

namespace velora::ui {
namespace {

// An entry to type and confirm with OK; nothing: Cancel (Esc, Batal or the
// panel's close).
using Entry = std::optional<std::string>;

// Plays the script inside RunModal as the operator would.
class ScriptedPrompt final : public PasswordView {
public:
    std::string EntryText() const override { return entry_; }
    void ClearEntry() override {
        entry_.clear();
        log.push_back("clear");
    }
    void SetPromptText(const std::string& text) override { prompt = text; }
    void FocusEntry() override { log.push_back("focus"); }
    void ShowPlainMessage(const std::string& message) override { log.push_back("message: " + message); }
    // The text shown is recorded when the prompt opens. An empty entry in the script cancels. A
    // text is typed and OK is clicked, and the loop stops once the presenter closes the prompt
    // through CloseWith.
    void RunModal() override {
        prompts_shown.push_back(prompt);
        open_ = true;
        presenter->FormShow();
        for (std::size_t next = 0; open_ && next < script.size(); ++next) {
            if (!script[next]) {
                CloseWith(PromptResult::kCancel);
                break;
            }
            entry_ = *script[next];
            presenter->btnOKClick();
        }
        // A script that runs out while the presenter keeps the prompt open fails the test here,
        // rather than hanging as a real modal dialog would.
        ASSERT_FALSE(open_) << "the script ended with the prompt still open";
    }
    // FormClose runs before open_ drops, so the presenter handles the close while the prompt still
    // counts as open.
    void CloseWith(PromptResult result) override {
        presenter->FormClose(result);
        open_ = false;
    }

    PasswordPresenter* presenter = nullptr;
    std::vector<Entry> script;
    // Holds the first-prompt text until the presenter sets another through SetPromptText.
    std::string prompt = PasswordPresenter::kFirstPrompt;
    std::vector<std::string> prompts_shown;
    std::vector<std::string> log;

private:
    std::string entry_;
    bool open_ = false;
};

TEST(PasswordPresenter, ComparesWithoutTheLetterCaseOfAToZOrCaptures) {
    struct Case {
        const char* name;
        bool capture;
        std::string expected;
        std::vector<Entry> script;
        bool accepted;
        int mismatches;
        std::string entered;  // kept in capture mode
    };
    // The refusal message as ShowPlainMessage logs it. Counting it gives the number of refused
    // entries.
    const std::string mismatch = std::string("message: ") + PasswordPresenter::kMismatchMessage;
    // Only A to Z ignore case. An accented letter in another case, or another character, is
    // refused. In capture mode the expected text is ignored and any entry, even the empty one, is
    // kept.
    const Case cases[] = {
        {"a to z in another case", false, "Gudang-01", {"gUDANG-01"}, true, 0, ""},
        {"another character", false, "Gudang-01", {"Gudang_01", std::nullopt}, false, 1, ""},
        {"accented letters keep their case", false, "caf\u00e9", {"CAF\u00c9", std::nullopt}, false, 1, ""},
        {"empty expected, text entered then empty", false, "", {"x", ""}, true, 1, ""},
        {"refused twice, then right", false, "abc", {"abd", "ab", "ABC"}, true, 2, ""},
        {"cancelled", false, "abc", {std::nullopt}, false, 0, ""},
        {"capture keeps any entry", true, "ignored", {"Baru 2024"}, true, 0, "Baru 2024"},
        {"capture keeps the empty entry", true, "x", {""}, true, 0, ""},
        {"capture cancelled", true, "x", {std::nullopt}, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompt view;
        PasswordPresenter presenter(view, c.capture);
        view.presenter = &presenter;
        view.script = c.script;
        // The empty string asks for no caption, so the prompt keeps its own label.
        EXPECT_EQ(presenter.AskPassword(c.expected, ""), c.accepted);
        EXPECT_EQ(presenter.Accepted(), c.accepted);
        EXPECT_EQ(std::count(view.log.begin(), view.log.end(), mismatch), c.mismatches);
        EXPECT_EQ(presenter.EnteredPassword(), c.entered);
        EXPECT_TRUE(presenter.ExpectedPassword().empty());  // forgotten at close
    }
}

TEST(PasswordPresenter, ARefusedEntryIsEmptiedAndFocusedForAnotherTry) {
    ScriptedPrompt view;
    PasswordPresenter presenter(view, false);
    view.presenter = &presenter;
    // One refusal, then an accepted entry, since only A to Z case differs.
    view.script = {"salah", "benar"};
    EXPECT_TRUE(presenter.AskPassword("BENAR", ""));
    const std::vector<std::string> expected = {
        "focus",
        "clear",  // shown
        std::string("message: ") + PasswordPresenter::kMismatchMessage,
        "clear",
        "focus",  // refused
        "clear",  // closed
    };
    EXPECT_EQ(view.log, expected);
}

TEST(PasswordPresenter, ThePromptLabelChangesAtTheFirstCloseAndACaptionReplacesIt) {
    ScriptedPrompt view;
    PasswordPresenter presenter(view, true);
    view.presenter = &presenter;
    // RunModal restarts the script at its first entry on each call, so this one empty entry closes
    // every prompt.
    view.script = {""};
    presenter.AskPassword("", "");
    presenter.AskPassword("", "");
    presenter.AskPassword("", "Password gudang :");
    presenter.AskPassword("", "");
    // A caption replaces the label for its own call only. The call after it shows the later label
    // again.
    const std::vector<std::string> expected = {PasswordPresenter::kFirstPrompt,
                                               PasswordPresenter::kLaterPrompt,
                                               "Password gudang :", PasswordPresenter::kLaterPrompt};
    EXPECT_EQ(view.prompts_shown, expected);
}

TEST(PromptChoice, ReusesThePromptOfTheSameOwnerAndCreatesOtherwise) {
    struct Case {
        bool child_found, have_current, same_owner;
        PromptChoice expected;
    };
    // A found child with a current prompt runs that prompt. Without a child, only the same owner's
    // prompt is reused. Every other combination creates a prompt.
    const Case cases[] = {
        {false, false, false, PromptChoice::kCreate},    // the first call
        {true, false, false, PromptChoice::kCreate},     // a child, but no prompt to run
        {true, true, false, PromptChoice::kRunCurrent},  // a child: the current prompt as it is
        {true, true, true, PromptChoice::kRunCurrent},
        {false, true, true, PromptChoice::kReuseCurrent},  // no child, same owner: no new hidden prompt
        {false, true, false, PromptChoice::kCreate},       // another owner gets its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.child_found << c.have_current << c.same_owner);
        EXPECT_EQ(ChoosePrompt(c.child_found, c.have_current, c.same_owner), c.expected);
    }
}

}  // namespace
}  // namespace velora::ui
