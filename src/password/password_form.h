#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velora {

class TitledGradientPanel;

// The password prompt: a small borderless window with a titled panel, the
// prompt label, a masked entry and OK/Batal. In normal mode the entry must
// match the expected password (a to z compared without letter case); in
// capture mode any entry is accepted and kept in EnteredPassword. After each
// prompt the window is hidden, not destroyed.
class TfrmPassword : public QDialog {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 321;
    static constexpr int kClientHeight = 131;
    static inline const QString kFormName = QStringLiteral("frmPassword");
    static inline const QString kPanelTitle = QStringLiteral(" Proses ini diproteksi.");
    static inline const QString kFirstPrompt = QStringLiteral("Mohon password anda :");
    static inline const QString kLaterPrompt = QStringLiteral("Your Password please : ");
    static inline const QString kEntryHint =
        QStringLiteral("Mohon masukkan password. HURUF BESAR & KECIL SAMA");
    static inline const QString kMismatchMessage = QStringLiteral("Password tidak sama");

    TfrmPassword(QWidget* owner, bool captureMode);

    // Runs the prompt modally; true when it was confirmed and, in normal mode,
    // the entry matched password. A non-empty caption replaces the prompt
    // label's text.
    bool AskPassword(const QString& password, const QString& caption);

    bool Accepted() const { return accepted_; }
    const QString& ExpectedPassword() const { return expectedPassword_; }
    const QString& EnteredPassword() const { return enteredPassword_; }
    bool CaptureMode() const { return captureMode_; }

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
    void btnOKClick();
    void pnlUtamaAfterClose();

private:
    void BuildControls();
    void CentreOnDesktop();
    bool EntryCanTakeFocus() const;

    bool accepted_ = false;
    QString expectedPassword_;
    QString enteredPassword_;
    bool captureMode_ = false;
};

}  // namespace velora
