/*
 * Builds the borderless password window and serves as the view of ui::PasswordPresenter, which
 * reaches the window only through the PasswordView methods. The OK button goes to the presenter.
 * Batal, the panel's close button and every other close route through done, which reports OK or
 * cancel to the presenter before the window hides. AskPassword hands the expected password and
 * caption to the presenter to start each prompt.
 */
#include "password/password_form.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "messages/plain_message.h"
#include "password/titled_gradient_panel.h"

namespace velora {
namespace {

constexpr int kImageSize = 32;

QFrame* LoweredBevel(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setLineWidth(1);
    return frame;
}

QHBoxLayout* Row(QWidget* parent = nullptr) {
    auto* row = parent ? new QHBoxLayout(parent) : new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    return row;
}

// A padlock, drawn so that the window needs no image file.
QPixmap PadlockPicture() {
    QPixmap picture(kImageSize, kImageSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x55, 0x5F, 0x6B), 3));
    // Qt angles are in sixteenths of a degree, so 0 to 180*16 draws the upper half of the ellipse
    // as the shackle, and the two lines carry its legs down into the body.
    painter.drawArc(QRectF(9, 3, 14, 16), 0, 180 * 16);
    painter.drawLine(QPointF(9, 11), QPointF(9, 15));
    painter.drawLine(QPointF(23, 11), QPointF(23, 15));
    QLinearGradient body(QPointF(0, 14), QPointF(0, 30));
    body.setColorAt(0, QColor(0xF6, 0xD3, 0x65));
    body.setColorAt(1, QColor(0xC8, 0x91, 0x1E));
    painter.setPen(QPen(QColor(0x8A, 0x5E, 0x0B), 1));
    painter.setBrush(body);
    painter.drawRoundedRect(QRectF(5.5, 14.5, 21, 15), 3, 3);
    painter.setBrush(QColor(0x4A, 0x32, 0x05));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(16, 20.5), 2.2, 2.2);
    painter.drawRect(QRectF(15.2, 21, 1.6, 5));
    return picture;
}

}  // namespace

TfrmPassword::TfrmPassword(QWidget* owner, bool captureMode)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), presenter_(*this, captureMode) {
    setObjectName(kFormName);
    setFixedSize(kClientWidth, kClientHeight);
    // The controls must exist before connect, which needs the button and panel pointers filled in.
    BuildControls();
    connect(btnOK, &QPushButton::clicked, this, &TfrmPassword::btnOKClick);
    connect(btnBatal, &QPushButton::clicked, this, &TfrmPassword::reject);
    connect(pnlUtama, &TitledGradientPanel::afterClose, this, &TfrmPassword::pnlUtamaAfterClose);
}

void TfrmPassword::BuildControls() {
    // A one-pixel border (painted), two lowered bevels, then the titled panel.
    auto* outer = LoweredBevel(this);
    auto* inner = LoweredBevel(outer);
    pnlUtama = new TitledGradientPanel(kPanelTitle, inner);
    pnlUtama->setObjectName(QStringLiteral("pnlUtama"));
    // Row(this) installs the layout on the dialog, so layout() below returns it. The margin of 1
    // leaves the outermost pixel for the border that paintEvent draws.
    Row(this)->addWidget(outer);
    layout()->setContentsMargins(1, 1, 1, 1);
    Row(outer)->addWidget(inner);
    outer->layout()->setContentsMargins(1, 1, 1, 1);
    Row(inner)->addWidget(pnlUtama);

    lblTextPassword = new QLabel(kFirstPrompt, pnlUtama);
    lblTextPassword->setObjectName(QStringLiteral("lblTextPassword"));
    QFont bold = lblTextPassword->font();
    bold.setBold(true);
    lblTextPassword->setFont(bold);

    Image1 = new QLabel(pnlUtama);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(PadlockPicture());
    Image1->setFixedSize(kImageSize, kImageSize);

    lblPassword = new QLineEdit(pnlUtama);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    lblPassword->setEchoMode(QLineEdit::Password);
    lblPassword->setToolTip(kEntryHint);
    // "*" as the mask on every style, in a rounded box.
    lblPassword->setStyleSheet(
        QStringLiteral("QLineEdit { lineedit-password-character: 42; border: 1px solid #7f9db9;"
                       " border-radius: 5px; padding: 1px 4px; background: white; }"));

    btnOK = new QPushButton(QStringLiteral("&OK"), pnlUtama);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnBatal = new QPushButton(QStringLiteral("&Batal"), pnlUtama);
    btnBatal->setObjectName(QStringLiteral("btnBatal"));

    auto* entryColumn = new QVBoxLayout;
    entryColumn->setSpacing(3);
    entryColumn->addWidget(lblTextPassword);
    entryColumn->addWidget(lblPassword);
    auto* entryRow = Row();
    entryRow->setSpacing(8);
    entryRow->addWidget(Image1, 0, Qt::AlignTop);
    entryRow->addLayout(entryColumn);
    auto* buttonRow = Row();
    buttonRow->addStretch();
    buttonRow->addWidget(btnOK);
    buttonRow->addWidget(btnBatal);
    auto* content = new QVBoxLayout(pnlUtama);
    content->setContentsMargins(4, 2, 2, 0);  // the panel keeps its title clear
    content->setSpacing(4);
    content->addLayout(entryRow);
    content->addStretch();
    content->addLayout(buttonRow);
}

bool TfrmPassword::AskPassword(const QString& password, const QString& caption) {
    return presenter_.AskPassword(password.toStdString(), caption.toStdString());
}

void TfrmPassword::CentreOnDesktop() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the window keeps its position.
    if (!screen) return;
    QRect frame(QPoint(), size());
    // The rectangle is centred on the screen area left free of task bars; e.g. a 321 by 131 window
    // on a free area of 1920 by 1040 at the origin gets its top-left at (799, 454).
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void TfrmPassword::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    pnlUtama->show();  // shown again after a close through the panel
    presenter_.FormShow();
}

void TfrmPassword::pnlUtamaAfterClose() { reject(); }

void TfrmPassword::done(int result) {
    // Rejected maps to cancel and every other result to OK. The presenter hears it before
    // QDialog::done ends the modal loop.
    presenter_.FormClose(result == QDialog::Rejected ? ui::PromptResult::kCancel : ui::PromptResult::kOk);
    QDialog::done(result);  // hides the window; it is not destroyed
}

std::string TfrmPassword::EntryText() const { return lblPassword->text().toStdString(); }

void TfrmPassword::ClearEntry() { lblPassword->clear(); }

void TfrmPassword::SetPromptText(const std::string& text) {
    lblTextPassword->setText(QString::fromStdString(text));
}

void TfrmPassword::FocusEntry() {
    // setFocus is only tried when the entry can take focus.
    if (lblPassword->isEnabled() && lblPassword->isVisibleTo(this) &&
        lblPassword->focusPolicy() != Qt::NoFocus)
        lblPassword->setFocus();
}

void TfrmPassword::ShowPlainMessage(const std::string& message) {
    // The name is qualified because this member hides the free function of the same name.
    velora::ShowPlainMessage(this, QString::fromStdString(message));
}

void TfrmPassword::RunModal() {
    CentreOnDesktop();
    // exec blocks in a nested event loop until done is called.
    exec();
}

void TfrmPassword::CloseWith(ui::PromptResult result) {
    // accept and reject both end in done, so a close the presenter asks for also comes back to it
    // through FormClose.
    if (result == ui::PromptResult::kOk)
        accept();
    else
        reject();
}

void TfrmPassword::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Shadow));
    // Shrinking by one on the right and bottom keeps the rectangle's last column and row inside
    // the widget, e.g. 0..320 by 0..130 for 321 by 131.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace velora
