// What the library and Qt log routes write into: a program log that takes
// info lines and error lines with their source position. Called from any
// thread; an implementation writes each line whole.
#pragma once

#include <QString>

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void info(const QString& text) = 0;
    // sourcePosition is "path:line" (HUEMARO_SOURCE_POSITION).
    virtual void error(const QString& sourcePosition, const QString& text) = 0;
};
