/*
 * Builds the release-check dialog's controls and timers and hands every decision to a
 * ui::ReleaseWindowPresenter, for which the dialog is the view. The constructor fills each empty
 * option with the program's own choice and builds the controls. It then wraps the two QTimers in
 * QtUiTimer adapters, and only after that creates the presenter, which takes the adapters and the
 * view by reference. Button clicks and timer ticks go to the presenter through the forwarding
 * methods. The presenter answers through the view methods, which append log lines, move the bar,
 * toggle the check button, replace the hidden script text, read the address box and close the
 * window.
 */
#include "gui/cek_release_window.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/error_box_text.h"
#include "update/batch_script.h"
#include "update/release_settings.h"

namespace velora::gui {
namespace {

// Starting size of the dialog in pixels.
constexpr int kWidth = 796;
constexpr int kHeight = 320;
// Intervals of timerCek (the wait before the check) and timerTutup (the wait before closing); when
// each timer starts is up to the presenter.
constexpr int kCheckDelayMs = 1000;
constexpr int kCloseDelayMs = 2000;

// The standard error box when the program gives none: the application's
// name as caption, a stop icon, the message with a full stop when its last
// character sorts after ".".
void PlainErrorBox(QWidget* parent, const QString& message) {
    // Uses the shared full-stop rule, so this fallback box and the main window's error box
    // punctuate alike; the caption is whatever Qt application name the program set.
    const QString text = QString::fromStdString(ui::ErrorBoxText(message.toStdString()));
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                    parent);
    box.exec();
}

QString FromStd(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// CustomizeWindowHint with only WindowTitleHint leaves the title bar without system buttons; a
// null show_error falls back to PlainErrorBox.
TfrmCekRelease::TfrmCekRelease(QWidget* parent, TReleaseWindowOptions options)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      show_error_(options.show_error ? options.show_error : PlainErrorBox) {
    setObjectName(QStringLiteral("frmCekRelease"));
    setWindowTitle(QStringLiteral("Cek Release Update"));
    resize(kWidth, kHeight);
    // An empty address takes the deployment's default release address before the address box is
    // built with it.
    BuildControls(options.url.isEmpty() ? FromStd(update::DefaultReleaseUrl()) : options.url);

    // No setup means the running program's own check setup, and no end_program means leaving the
    // event loop with code 0; clock and starter pass on as given, empty or not.
    ui::ReleaseWindowSetup setup{
        options.setup ? std::move(*options.setup) : update::ReleaseCheckSetup::ForRunningProgram(),
        std::move(options.clock), std::move(options.starter),
        options.end_program ? std::move(options.end_program) : [] { QCoreApplication::exit(0); }};
    // BuildControls has created timerCek and timerTutup by now; the adapters wrap those
    // dialog-owned QTimers and must exist before the presenter that holds them.
    check_timer_ = std::make_unique<QtUiTimer>(*timerCek);
    close_timer_ = std::make_unique<QtUiTimer>(*timerTutup);
    // The view is a private base, so the presenter reaches the dialog only through the view
    // interface.
    ui::ReleaseWindowView& view = *this;
    presenter_ =
        std::make_unique<ui::ReleaseWindowPresenter>(view, *check_timer_, *close_timer_, std::move(setup));
}

TfrmCekRelease::~TfrmCekRelease() = default;

void TfrmCekRelease::BuildControls(const QString& url) {
    Label1 = new QLabel(QStringLiteral("Url"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    lblurl = new QLineEdit(url, this);
    lblurl->setObjectName(QStringLiteral("lblurl"));
    btnCekRelease = new QPushButton(QStringLiteral("Cek Release"), this);
    btnCekRelease->setObjectName(QStringLiteral("btnCekRelease"));
    progressbar = new QProgressBar(this);
    progressbar->setObjectName(QStringLiteral("progressbar"));
    progressbar->setRange(0, 100);
    progressbar->setValue(0);
    btnTutup = new QPushButton(QStringLiteral("Tutup"), this);
    btnTutup->setObjectName(QStringLiteral("btnTutup"));
    lblLog = new QPlainTextEdit(this);
    lblLog->setObjectName(QStringLiteral("lblLog"));
    lblLog->setReadOnly(true);
    lblfile = new QPlainTextEdit(this);
    lblfile->setObjectName(QStringLiteral("lblfile"));
    lblfile->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The hidden box starts with the replacement script's template built from kPublisherLabel;
    // SetScriptText later puts the presenter's script in its place.
    lblfile->setPlainText(FromStd(update::SelfDeleteBatchTemplate(update::kPublisherLabel)));
    lblfile->setVisible(false);
    // Enter in the address box runs nothing; only a click does.
    btnCekRelease->setAutoDefault(false);
    btnTutup->setAutoDefault(false);

    timerCek = new QTimer(this);
    timerCek->setObjectName(QStringLiteral("timerCek"));
    timerCek->setInterval(kCheckDelayMs);
    timerTutup = new QTimer(this);
    timerTutup->setObjectName(QStringLiteral("timerTutup"));
    timerTutup->setInterval(kCloseDelayMs);

    auto* address = new QHBoxLayout;
    address->addWidget(Label1);
    address->addWidget(lblurl, 1);
    address->addWidget(btnCekRelease);
    auto* progress = new QHBoxLayout;
    progress->addWidget(progressbar, 1);
    progress->addWidget(btnTutup);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(address);
    layout->addLayout(progress);
    layout->addWidget(lblLog, 1);
    layout->addWidget(lblfile);

    // Clicks and timeouts reach the presenter through the public forwarding methods, which a
    // caller can also invoke directly.
    connect(btnCekRelease, &QPushButton::clicked, this, [this] { btnCekReleaseClick(); });
    connect(btnTutup, &QPushButton::clicked, this, [this] { btnTutupClick(); });
    connect(timerCek, &QTimer::timeout, this, [this] { timerCekTimer(); });
    connect(timerTutup, &QTimer::timeout, this, [this] { timerTutupTimer(); });
}

void TfrmCekRelease::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show the program asked for starts the presenter; a spontaneous one, sent by the
    // window system when the window is restored, does not start it again.
    if (!event->spontaneous()) presenter_->FormShow();
}

void TfrmCekRelease::keyPressEvent(QKeyEvent* event) {
    // Only "Tutup" closes the window; Escape does not.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the key keeps it from QDialog::keyPressEvent, which would reject the dialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmCekRelease::AppendLogLine(const std::string& line) {
    lblLog->appendPlainText(FromStd(line));
    // The check runs on this thread: show the line before the next request blocks.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmCekRelease::SetProgress(int percent) {
    progressbar->setValue(percent);
    // Here all events are processed, user input included, so the bar repaints as each percent
    // arrives.
    QCoreApplication::processEvents();
}

void TfrmCekRelease::SetCheckEnabled(bool enabled) { btnCekRelease->setEnabled(enabled); }

void TfrmCekRelease::SetScriptText(const std::string& text) { lblfile->setPlainText(FromStd(text)); }

std::string TfrmCekRelease::Url() const { return lblurl->text().toStdString(); }

// QWidget::close sends the close event, which ends the modal exec in RunReleaseCheckWindow.
void TfrmCekRelease::Close() { close(); }

void TfrmCekRelease::ShowError(const std::string& message) { show_error_(this, FromStd(message)); }

void RunReleaseCheckWindow(QWidget* owner, TReleaseWindowOptions options) {
    // The window lives on the stack: exec blocks until it closes, and it is destroyed on return.
    TfrmCekRelease window(owner, std::move(options));
    window.exec();
}

}  // namespace velora::gui
