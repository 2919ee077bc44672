// The one QCoreApplication of a tray test program, made on first use: the
// services need an application for their settings, loggers and signals.
#pragma once

#include <QCoreApplication>

inline void ensureTestApplication()
{
    static int argc = 1;
    static char name[] = "tray";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}
