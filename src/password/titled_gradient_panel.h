#pragma once

#include <QString>
#include <QWidget>

class QToolButton;

namespace velora {

// A panel with a title bar over a left-to-right colour gradient and rounded
// corners. The close button in its title bar hides the panel and emits
// afterClose, so its window can close with it.
class TitledGradientPanel : public QWidget {
    Q_OBJECT

public:
    explicit TitledGradientPanel(const QString& title, QWidget* parent = nullptr);

    QString title() const { return title_; }
    QToolButton* closeButton() const { return closeButton_; }
    static constexpr int kTitleHeight = 20;

signals:
    void afterClose();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void closePanel();

    QString title_;
    QToolButton* closeButton_;
};

}  // namespace velora
