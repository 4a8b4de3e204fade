#pragma once

#include <QString>

class QWidget;

namespace velora::gui {

// The messages the main window shows, behind one interface so that a test
// or an unattended run can take them without a modal box.
class TWindowDialogs {
public:
    virtual ~TWindowDialogs() = default;

    // The standard error box (an operation that cannot go on).
    virtual void ShowError(QWidget* parent, const QString& message) = 0;
    // A plain message with the application title (a connect error).
    virtual void ShowMessage(QWidget* parent, const QString& message) = 0;
    // The information message with its tone ("Tidak ada data", "Finish").
    virtual void ShowInformation(QWidget* parent, const QString& message) = 0;
};

// The real boxes: ShowErrorBox, ShowPlainMessage and ShowInfo.
class TStandardDialogs : public TWindowDialogs {
public:
    void ShowError(QWidget* parent, const QString& message) override;
    void ShowMessage(QWidget* parent, const QString& message) override;
    void ShowInformation(QWidget* parent, const QString& message) override;
};

// For runs without an operator: every message goes to standard error as one
// line ("error: ...", "message: ...", "info: ...") and nothing waits.
class TConsoleDialogs : public TWindowDialogs {
public:
    void ShowError(QWidget* parent, const QString& message) override;
    void ShowMessage(QWidget* parent, const QString& message) override;
    void ShowInformation(QWidget* parent, const QString& message) override;
};

}  // namespace velora::gui
