#pragma once

#include <QApplication>
#include <QTest>

// main() for a Qt Test program of widgets: the offscreen platform unless the
// caller chose one, and a display name of its own so captions can be checked.
#define VELORA_OFFSCREEN_TEST_MAIN(TestClass)                                                        \
    int main(int argc, char** argv) {                                                                \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen"); \
        QApplication app(argc, argv);                                                                \
        QApplication::setApplicationDisplayName(QStringLiteral("Velora Test"));                      \
        TestClass test;                                                                              \
        return QTest::qExec(&test, argc, argv);                                                      \
    }
