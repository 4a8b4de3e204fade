#pragma once

#include <QDialog>
#include <QString>

#include "ui/password_presenter.h"
#include "ui/password_view.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace velora {

class TitledGradientPanel;

// The password prompt: a small borderless window with a titled panel, the
// prompt label, a masked entry and OK/Batal. In normal mode the entry must
// match the expected password (a to z compared without letter case); in
// capture mode any entry is accepted and kept in EnteredPassword. After each
// prompt the window is hidden, not destroyed. A view only: its presenter
// (ui::PasswordPresenter) decides.
class TfrmPassword : public QDialog, private ui::PasswordView {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 321;
    static constexpr int kClientHeight = 131;
    static inline const QString kFormName = QStringLiteral("frmPassword");
    static inline const QString kPanelTitle = QStringLiteral(" Proses ini diproteksi.");
    static inline const QString kFirstPrompt = QString::fromUtf8(ui::PasswordPresenter::kFirstPrompt);
    static inline const QString kLaterPrompt = QString::fromUtf8(ui::PasswordPresenter::kLaterPrompt);
    static inline const QString kEntryHint =
        QStringLiteral("Mohon masukkan password. HURUF BESAR & KECIL SAMA");
    static inline const QString kMismatchMessage = QString::fromUtf8(ui::PasswordPresenter::kMismatchMessage);

    TfrmPassword(QWidget* owner, bool captureMode);

    // Runs the prompt modally; true when it was confirmed and, in normal mode,
    // the entry matched password. A non-empty caption replaces the prompt
    // label's text.
    bool AskPassword(const QString& password, const QString& caption);

    bool Accepted() const { return presenter_.Accepted(); }
    QString ExpectedPassword() const { return QString::fromStdString(presenter_.ExpectedPassword()); }
    QString EnteredPassword() const { return QString::fromStdString(presenter_.EnteredPassword()); }
    bool CaptureMode() const { return presenter_.CaptureMode(); }
    // A prompt reused by a later ActivePassw call takes that call's mode.
    void SetCaptureMode(bool captureMode) { presenter_.SetCaptureMode(captureMode); }

    TitledGradientPanel* pnlUtama = nullptr;
    QLabel* lblTextPassword = nullptr;
    QLabel* Image1 = nullptr;
    QLineEdit* lblPassword = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnBatal = nullptr;

public slots:
    // Every close of the window ends here, whatever its cause.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private slots:
    void btnOKClick() { presenter_.btnOKClick(); }
    void pnlUtamaAfterClose();

private:
    void BuildControls();
    void CentreOnDesktop();

    // ui::PasswordView
    std::string EntryText() const override;
    void ClearEntry() override;
    void SetPromptText(const std::string& text) override;
    void FocusEntry() override;
    void ShowPlainMessage(const std::string& message) override;
    void RunModal() override;
    void CloseWith(ui::PromptResult result) override;

    ui::PasswordPresenter presenter_;
};

}  // namespace velora
