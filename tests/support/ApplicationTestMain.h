#pragma once

#include "vcl/TApplication.h"

#include <QCoreApplication>
#include <QTest>

#include <cstdlib>

// Like QTEST_MAIN, but the test runs under the program's own application
// object, with its font substitutions and its error display.
#define APPLICATION_TEST_MAIN(TestObject)                                                                              \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        TApplication application(argc, argv);                                                                          \
        if (!application.Initialize())                                                                                 \
            return EXIT_FAILURE;                                                                                       \
        TestObject test;                                                                                               \
        /* What Qt left of the command line once it took its own options. */                                       \
        return QTest::qExec(&test, QCoreApplication::arguments());                                                     \
    }
