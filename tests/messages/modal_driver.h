#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace velora::testing {

// Runs action on the modal window of type Window as soon as it is the active
// modal one, from the event loop that the modal window runs. A window that
// never appears, or a check of action that fails, fails the test and closes
// the open modal windows.
inline QByteArray CurrentTestName() {
    return QByteArray(QTest::currentTestFunction()) + '/' + QTest::currentDataTag();
}

// Closes the modal windows one after another (each close ends the modal loop
// it runs), so that a check that failed inside a modal loop cannot leave the
// test waiting for an operator. Ends with the test that started it.
inline void CloseModalWindows() {
    auto* sweep = new QTimer;
    const QByteArray test = CurrentTestName();
    QObject::connect(sweep, &QTimer::timeout, [sweep, test] {
        QWidget* window = QApplication::activeModalWidget();
        if (window && CurrentTestName() == test) {
            window->close();
        } else {
            sweep->stop();
            sweep->deleteLater();
        }
    });
    sweep->start(20);
}

template <class Window>
void WhenModal(std::function<void(Window*)> action, int timeoutMs = 10000) {
    auto* poll = new QTimer;
    auto waited = std::make_shared<int>(0);
    constexpr int kStepMs = 10;
    QObject::connect(poll, &QTimer::timeout, [poll, waited, action, timeoutMs] {
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (window && window->isVisible()) {
            poll->stop();
            poll->deleteLater();
            action(window);
            if (QTest::currentTestFailed()) CloseModalWindows();
            return;
        }
        *waited += kStepMs;
        if (*waited >= timeoutMs) {
            poll->stop();
            poll->deleteLater();
            QTest::qFail("the expected modal window did not appear", __FILE__, __LINE__);
            CloseModalWindows();
        }
    });
    poll->start(kStepMs);
}

}  // namespace velora::testing
