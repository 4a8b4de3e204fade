/*
 * Draws a rounded panel whose body and title strip are left-to-right gradients, with an outline
 * and a bold title, and keeps a flat close button at the title's right end. The close button hides
 * the panel and then emits afterClose for the window that holds it.
 */
#include "password/titled_gradient_panel.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace velora {
namespace {

constexpr int kCornerRadius = 6;
const QColor kGradientLeft(0xF4, 0xF7, 0xFC);
const QColor kGradientRight(0xC9, 0xD8, 0xF0);
const QColor kTitleLeft(0xDD, 0xE7, 0xF7);
const QColor kTitleRight(0x9D, 0xB9, 0xE6);
const QColor kOutline(0x7F, 0x9D, 0xB9);

}  // namespace

TitledGradientPanel::TitledGradientPanel(const QString& title, QWidget* parent)
    : QWidget(parent), title_(title), closeButton_(new QToolButton(this)) {
    closeButton_->setObjectName(QStringLiteral("btnClosePanel"));
    closeButton_->setText(QStringLiteral("\u00D7"));
    closeButton_->setAutoRaise(true);
    closeButton_->setFocusPolicy(Qt::NoFocus);
    closeButton_->setToolTip(QStringLiteral("Tutup"));
    // With kTitleHeight 20 the button is 16 pixels square. The top contents margin of 24 keeps
    // child widgets below the title strip.
    closeButton_->setFixedSize(kTitleHeight - 4, kTitleHeight - 4);
    connect(closeButton_, &QToolButton::clicked, this, &TitledGradientPanel::closePanel);
    setContentsMargins(6, kTitleHeight + 4, 6, 6);
}

void TitledGradientPanel::closePanel() {
    hide();
    emit afterClose();
}

void TitledGradientPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Set 4 pixels from the right and 2 from the top, the 16-pixel button leaves 2 pixels below it
    // inside the 20-pixel title.
    closeButton_->move(width() - closeButton_->width() - 4, 2);
}

void TitledGradientPanel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half-pixel insets put the one-pixel outline on pixel centres.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(area, kCornerRadius, kCornerRadius);

    QLinearGradient body(area.topLeft(), area.topRight());
    body.setColorAt(0, kGradientLeft);
    body.setColorAt(1, kGradientRight);
    painter.fillPath(outline, body);

    painter.save();
    // Clipping to the outline rounds the title strip's top corners; save and restore keep the
    // outline and title drawn later unclipped.
    painter.setClipPath(outline);
    QLinearGradient titleBar(area.topLeft(), area.topRight());
    titleBar.setColorAt(0, kTitleLeft);
    titleBar.setColorAt(1, kTitleRight);
    painter.fillRect(QRectF(area.left(), area.top(), area.width(), kTitleHeight), titleBar);
    painter.restore();

    painter.setPen(kOutline);
    painter.drawPath(outline);

    QFont titleFont = font();
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(QColor(Qt::darkBlue));  // navy
    // The text stops short of the title's right end so it does not run under the close button.
    painter.drawText(QRectF(area.left() + 4, area.top(), area.width() - kTitleHeight - 8, kTitleHeight),
                     Qt::AlignVCenter | Qt::AlignLeft, title_);
}

}  // namespace velora
